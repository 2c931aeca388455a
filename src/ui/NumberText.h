#pragma once
// Numbers in log lines, in their shortest general decimal form ("1080", "0.5",
// "1.25"): the fewest digits that read back as the same float.
#include <string>

namespace ui {

std::string ShortestText(float value);

}  // namespace ui
