#pragma once
// vestra for C++ programs: load a catalogue and a solution, verify, read the
// report.
//
//   vestra::Catalogue catalogue;
//   vestra::Finding error;
//   if (!vestra::Catalogue::load("VESTRA_Asteroids_Data.txt", catalogue, error)) ...
//   vestra::VerifyOptions options;
//   options.mode = vestra::Mode::kAll;  // every violation; kFirst stops where vestra-verify stops
//   const vestra::Report report = vestra::verify(catalogue, vestra::Solution::load("Result.txt"), options);
//   for (const vestra::Finding& f : report.findings) std::puts(vestra::report::message_text(f).c_str());
//
// Link the CMake target vestra::vestra (find_package(vestra CONFIG)).

#include "core/verify.hpp"
#include "report/message_text.hpp"
#include "trajectory/paths.hpp"
#include "vestra/version.hpp"
