#pragma once

#include "editor/EditorChoice.h"
#include "editor/ProcessWaiter.h"
#include "image/WorkImage.h"
#include "seams/CommandView.h"
#include "seams/MessageBox.h"

namespace editor {

// Edit: hands the working file to the external editor and shows what the
// editor left there. The file is closed while the editor runs, and opened
// again afterwards by name, so an editor that saves by replacing the file is
// seen as well as one that writes in place; a file it deleted comes back
// empty. Whatever length the editor left is kept.
//
// No status text or progress. An editor (or terminal window) that is not
// installed is named in a critical box with how to install it; the image is
// left as it was and the view refreshed. The other message is a critical box
// naming the file and the reason when it cannot be opened again.
void EditImage(image::WorkImage& work, seams::CommandView& view, seams::MessageBox& messages,
               ProcessWaiter& waiter, const EditorChoice& choice);

} // namespace editor
