// The records are plain data; their checks live with the event checks. Here:
// the thrust lines of an arc built by hand.
#include "model/records.hpp"

#include <algorithm>

namespace vestra {

void ThrustLines::push_back(double epoch, const std::array<double, 3>& thrust) {
  if (own_ == nullptr || owner_.use_count() != 1) {
    auto lines = std::make_shared<std::vector<double>>(rows_, rows_ + kValuesPerLine * count_);
    own_ = lines.get();
    owner_ = std::move(lines);
  }
  own_->insert(own_->end(), {epoch, thrust[0], thrust[1], thrust[2]});
  rows_ = own_->data();
  ++count_;
}

bool operator==(const ThrustLines& a, const ThrustLines& b) {
  return a.count_ == b.count_ && std::equal(a.rows_, a.rows_ + ThrustLines::kValuesPerLine * a.count_, b.rows_);
}

}  // namespace vestra
