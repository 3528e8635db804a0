#pragma once

#include "viewer/ui/media/FormAutoMove.h"

namespace viewer {

class TFormFieldscopeDraw;

// Registers the frame player ("Play") and the recording panel ("Record
// animation") with the main window's registry.
void RegisterAnimationWindows();

// Adds the frame animation and the pictures to the main window: "Play",
// "Select all" and "Unselect all" under the frames list, "Animation" >
// "Record" with its status panel, and the picture commands.
void AddAnimationCommands(TFormFieldscopeDraw &main);

// One step of the frame player over the main window's frames list.
PlayStepResult MoveFramesStep(TFormFieldscopeDraw &main, const PlayStepRequest &request);

}  // namespace viewer
