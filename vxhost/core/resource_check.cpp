/*
 * Tries out a loaded bundle's resources and turns each gap into a line of text. It collects the
 * gaps instead of stopping at the first, so one run can name several. Texts are fetched through
 * host.extensionString, where an empty answer counts as missing; the dialog is actually built,
 * counted and disposed.
 */
#include "core/resource_check.h"

#include "core/host_state.h"
#include "toolbox/dialogs.h"
#include "toolbox/resources.h"

namespace vxhost {

namespace {

// Entries of list 3600: the name; the preview's status texts; the
// calibration texts of codes 0 (accepted) to kLineNotFinite.
constexpr int16_t kStatusEntries[] = {2, 3, 4, 5, 7};
constexpr int16_t kErrorList = 2015;
constexpr int16_t kSetupDialog = 3610;
// The last item the setup dialog's code reads or draws (its calibration text).
constexpr int16_t kSetupDialogItems = 32;

// Joins the numbers as prose: 2 alone, "2 and 3", or "2, 3 and 7".
std::string Entries(const std::vector<int16_t>& missing) {
  std::string out;
  for (size_t k = 0; k < missing.size(); ++k)
    out += (k == 0 ? "" : k + 1 == missing.size() ? " and " : ", ") + std::to_string(missing[k]);
  return out;
}

}  // namespace

std::vector<std::string> MissingResources(Host& host) {
  std::vector<std::string> lacks;
  std::vector<int16_t> missing;
  std::vector<int16_t> wanted = {1};
  wanted.insert(wanted.end(), std::begin(kStatusEntries), std::end(kStatusEntries));
  for (int16_t code = kConversionAccepted; code <= kLineNotFinite; ++code)
    wanted.push_back(static_cast<int16_t>(kCalibrationTextBase + code));
  for (int16_t entry : wanted)
    if (host.extensionString(kCalibrationTextList, entry).empty()) missing.push_back(entry);
  // When every wanted entry is empty the list is called missing as a whole, so a list that exists
  // with only blank texts gets this line too.
  if (missing.size() == wanted.size())
    lacks.push_back("string list 3600 (the function's name, the preview's and the calibration's texts) is missing");
  else if (!missing.empty())
    lacks.push_back("string list 3600 lacks entr" + std::string(missing.size() == 1 ? "y " : "ies ") +
                    Entries(missing));
  if (host.extensionString(kErrorList, 1).empty())
    lacks.push_back("string list 2015 (the message shown when the extension meets an unexpected error) lacks entry 1");

  // The current resource file is a global setting, so it is put back right after the dialog is
  // made, before either branch can return or add a line.
  const int16_t before = CurResFile();
  UseResFile(host.state().resourceFile);
  DialogRef dialog = GetNewDialog(kSetupDialog, nullptr, reinterpret_cast<WindowRef>(-1));
  UseResFile(before);
  if (!dialog) {
    lacks.push_back("dialog 3610 (the setup dialog) is missing");
  } else {
    const DialogItemIndex items = CountDITL(dialog);
    DisposeDialog(dialog);
    // Extra items are accepted; a dialog of 31 is reported.
    if (items < kSetupDialogItems)
      lacks.push_back("dialog 3610 (the setup dialog) has " + std::to_string(items) + " items; its code uses " +
                      std::to_string(kSetupDialogItems));
  }
  return lacks;
}

}  // namespace vxhost
