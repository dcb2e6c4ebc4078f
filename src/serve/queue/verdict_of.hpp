#pragma once
// A verdict row from one verification: what it found and which program found it.

#include "serve/store/store.hpp"
#include "serve/verifier.hpp"

namespace vestra::serve {

// The outcome's fields and this program's version, revision and kernel into v;
// the row's other fields (the submission, the digests, the times) are the caller's.
inline void record_outcome(const Outcome& o, Verdict& v) {
  v.valid = o.valid;
  v.code = o.code;
  v.line = o.line;
  v.message = o.message;
  v.exit_status = o.exit_status;
  v.mass_kg = o.mass_kg;
  v.ships = o.ships;
  v.asteroids = o.asteroids;
  v.vestra_version = Verifier::version();
  v.source_revision = Verifier::revision();
  v.kernel = Verifier::kernel();
}

}  // namespace vestra::serve
