// The name of the staging folder, apart from the folder's creation
// (Utils::CreateStagingFolder in utils/utils.h).
#pragma once

#include <cstdint>
#include <string>

namespace VnUtils {

// "Vorn" and number in upper-case hexadecimal, no leading zeros, no sign:
// 26 gives "Vorn1A", 0 gives "Vorn0". number is one draw of ProcessRandom,
// so never negative.
std::string StagingFolderName(std::int32_t number);

}  // namespace VnUtils
