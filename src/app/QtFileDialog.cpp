/*
 * Turns a pipe-separated filter string into the toolkit's name filters and runs a modal file
 * dialog for opening or saving, leaving the chosen path in FileName, or an empty string when the
 * dialog is cancelled or returns no selection.
 */
#include "app/QtFileDialog.h"

#include <QFileDialog>

namespace app {

QStringList QtNameFilters(const std::string& filter) {
    const QStringList fields = QString::fromStdString(filter).split('|');
    QStringList filters;
    // Fields are taken as description and pattern pairs, and a trailing description without
    // patterns is dropped: "bin files (*.bin)|*.bin|All" yields one filter.
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        QString patterns = fields[i + 1];
        patterns.replace(';', ' ');
        if (patterns.trimmed() == "*.*") {
            patterns = "*";
        }
        // The patterns go in a trailing group the dialog reads and, with
        // HideNameFilterDetails, does not show.
        filters << fields[i] + " (" + patterns + ")";
    }
    return filters;
}

std::string QtFileDialog::run(bool open) {
    QFileDialog dialog(parent_, QString::fromStdString(DialogTitle));
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!Filter.empty()) {
        dialog.setOption(QFileDialog::HideNameFilterDetails);
        dialog.setNameFilters(QtNameFilters(Filter));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().first().toStdString();
}

void QtFileDialog::ShowOpen() {
    FileName = run(true);
}

void QtFileDialog::ShowSave() {
    FileName = run(false);
}

} // namespace app
