#include "base/text.h"
#include "utils/file_holders.h"
#include "utils/user_texts.h"
#include "utils/utils.h"

namespace VnUtils {

namespace {

// Puts the payload where "{}" stands, once; the payload itself is never read
// as a format, so a path holding "{}" is shown as it is.
std::string Fill(std::string_view format, std::string_view payload) {
  const auto at = format.find("{}");
  std::string out;
  out.reserve(format.size() + payload.size());
  out.append(format.substr(0, at));
  out.append(payload);
  out.append(format.substr(at + 2));
  return out;
}

}  // namespace

std::string Utils::Error::Message() const {
  switch (case_) {
    case Case::FailedToDeleteFile:
      return Fill("Failed to delete file '{}'", text_.value_or(""));
    case Case::FailedToRemoveDirectory:
      return Fill("Failed to remove directory '{}'", text_.value_or(""));
    default:
      return GenericFailureText();
  }
}

void Utils::ReportFailure(const Error& error) {
  // Who holds a busy file is asked here, of the one failure the user reads,
  // and as late as can be: a first pass's failure is met again by the final
  // pass, and only the final pass's is shown.
  const std::u16string text = VnBase::Utf8ToUtf16(error.Message() + HoldersNote(error));
  const std::u16string caption = VnBase::Utf8ToUtf16(kFailureCaption);
  platform::MessageBoxW(nullptr, text.c_str(), caption.c_str(),
                        platform::kMbOk | platform::kMbIconError);
}

}  // namespace VnUtils
