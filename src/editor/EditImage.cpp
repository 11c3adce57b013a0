#include "editor/EditImage.h"

#include "editor/RunAndWait.h"
#include "image/FileError.h"

namespace editor {

void EditImage(image::WorkImage& work, seams::CommandView& view, seams::MessageBox& messages,
               ProcessWaiter& waiter, const EditorChoice& choice) {
    work.close();
    const auto missing = MissingPrograms(choice);
    if (missing.empty()) {
        ShellWait::RunAndWait(EditorWords(choice, work.path()), waiter);
    } else {
        messages.show(MissingProgramsMessage(missing), seams::MsgStyle::Critical, "");
    }
    try {
        work.reopen();
    } catch (const image::FileError& error) {
        // The image stays closed and the view keeps its last content; another
        // Edit tries the reopen again once the file is put right.
        messages.show(error.what(), seams::MsgStyle::Critical, "");
        return;
    }
    view.ShowImage();
}

} // namespace editor
