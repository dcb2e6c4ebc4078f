#pragma once
// vestra for C++ programs: load a catalogue and a solution, verify, read the
// report. Loading throws vestra::load_error (a vestra::error) with the
// verifier's finding when a file cannot be read; a rule a solution breaks is
// a finding of its report.
//
//   try {
//     const vestra::Catalogue catalogue = vestra::Catalogue::load("VESTRA_Asteroids_Data.txt");
//     vestra::ThreadPool pool;  // optional: threads the verifications borrow
//     vestra::VerifyOptions options;
//     options.mode = vestra::Mode::kAll;  // every violation; kFirst stops where vestra-verify stops
//     options.pool = &pool;
//     const vestra::Report report = vestra::verify(catalogue, vestra::Solution::load("Result.txt", &pool), options);
//     for (const vestra::Finding& f : report.findings) std::puts(vestra::message_text(f).c_str());
//     std::puts(vestra::json_document(report, "Result.txt", "VESTRA_Asteroids_Data.txt").c_str());
//   } catch (const vestra::load_error& e) {
//     std::puts(vestra::message_text(e.reason()).c_str());
//   }
//
// Link the CMake target vestra::vestra (find_package(vestra CONFIG)); the
// headers are included as <vestra/...>.

#include <vestra/catalogue.hpp>
#include <vestra/error.hpp>
#include <vestra/finding.hpp>
#include <vestra/report.hpp>
#include <vestra/ships.hpp>
#include <vestra/solution.hpp>
#include <vestra/text.hpp>
#include <vestra/thread_pool.hpp>
#include <vestra/verify.hpp>
#include <vestra/version.hpp>
#if __has_include(<vestra/json.hpp>)
#include <vestra/json.hpp>
#endif
