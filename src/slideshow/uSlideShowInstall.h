// Connects the main window's slideshow command (F12, the banner's button) to the slideshow.
#pragma once

namespace ostra {

class TfmView;

void InstallSlideShow(TfmView &view);
// BtnSlideClick: plays the viewer's list from its current picture; mode 2 in list mode.
void BtnSlideClick(TfmView &view);

} // namespace ostra
