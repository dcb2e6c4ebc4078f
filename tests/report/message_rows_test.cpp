// The reports' row of a message agrees with the verifier's row of it: what its
// line names fits what its text prints.

#include "report/message_rows.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using vestra::msg::Form;
using vestra::report::Place;

bool names_a_line(Form form) {
  return form == Form::kLine || form == Form::kRealLine || form == Form::kBetween || form == Form::kLineValue;
}

TEST(MessageRows, ThePlaceFitsWhatTheTextPrints) {
  for (int k = 0; k < vestra::msg::kRows; ++k) {
    const vestra::msg::Row& text = vestra::msg::rows_begin()[k];
    const vestra::report::MessageRow& row = vestra::report::message_row(text.id);
    SCOPED_TRACE(std::string(text.code) + ": " + std::string(text.head));
    ASSERT_EQ(row.id, text.id);
    switch (row.place) {
      case Place::kShip: EXPECT_EQ(text.form, Form::kShip); break;
      case Place::kFleet: EXPECT_EQ(text.form, Form::kTwoCounts); break;
      case Place::kFile: EXPECT_TRUE(text.form == Form::kFixed || text.form == Form::kTwoLines); break;
      case Place::kCatalogue: EXPECT_TRUE(text.form == Form::kFixed || text.form == Form::kLine); break;
      case Place::kLine:
      case Place::kEvent:
      case Place::kLaunch:
      case Place::kArc:
      case Place::kArcEnd:
      case Place::kArcCount: EXPECT_TRUE(names_a_line(text.form)); break;
    }
  }
}

// The hint on too few digits weighs the rounding against the check's limit.
TEST(MessageRows, WhatTheHintsAddUpHasALimit) {
  for (int k = 0; k < vestra::msg::kRows; ++k) {
    const vestra::report::MessageRow& row = vestra::report::message_row(vestra::msg::rows_begin()[k].id);
    if (row.explains.rounding == vestra::report::Rounding::kNone) continue;
    SCOPED_TRACE(std::string(vestra::msg::rows_begin()[k].code));
    EXPECT_FALSE(row.limit.unit.empty());
  }
}

}  // namespace
