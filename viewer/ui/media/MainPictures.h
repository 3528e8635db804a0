#pragma once

namespace viewer {

class TFormFieldscopeDraw;

// "Save in  .bmp-file" and "Copy to Clipboard" (50 %, 100 %, 200 %, 400 %)
// of the main window's "Picture" menu: the view's picture with the legend and
// the reference vector drawn in.
void AddPictureCommands(TFormFieldscopeDraw &main);

void SavePicture(TFormFieldscopeDraw &main);
void CopyPictureToClipboard(TFormFieldscopeDraw &main, int percent);

}  // namespace viewer
