/*
 * A dialog that reads the command history from the backup folder, lists its entries with port and
 * command filters, and shows the chosen entry's details beside a 16 x 16 map of where its stored
 * image differs from the working image. reload() reads the log, rebuilds both filters, then
 * rebuilds the list. Rebuilding the list calls showChosen(), which loads the chosen entry's image
 * into chosenImage_, and showChosen() in turn calls showMap(). The map draws from two members:
 * chosenImage_ and workingImage_. The three action buttons are enabled only while chosenImage_
 * holds an image. They pass the entry's id and bytes to callbacks supplied by the caller.
 */
#include "app/HistoryDialog.h"

#include "files/HistoryText.h"
#include "files/HistoryTime.h"
#include "image/Cells.h"
#include "image/FileError.h"
#include "image/HexText.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace app {

namespace {
constexpr int kRowLength = 16;
constexpr int kRows = 16;
// Used only for the row labels of the map. Row 3, for example, is labelled 0400 + 3 * 16 = 0430.
constexpr int kDeviceBase = 0x0400; // device address of offset 0
// The entry's place in the history, kept on its row.
constexpr int kIndexRole = Qt::UserRole;

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

QStringList ColumnTexts(const files::HistoryEntry& entry) {
    return {Text(entry.id),
            Text(files::ShownTime(entry.when, entry.localTime)),
            Text(files::ProgramLabel(entry)),
            Text(files::PortLabel(entry.port)),
            Text(files::CommandLabel(entry)),
            Text(entry.outcome),
            Text(files::CellsLabel(entry)),
            Text(files::BackupLabel(entry))};
}

// Every distinct value, sorted, after the choice that lets all through.
void FillChoices(QComboBox* box, const QString& all, const std::set<std::string>& values) {
    // Index 0 is the "all" choice, so it counts as no selection. A previous value that is no
    // longer offered gives findText() -1, which std::max turns back into 0, the "all" choice.
    const QString current = box->currentIndex() > 0 ? box->currentText() : QString();
    box->clear();
    box->addItem(all);
    for (const std::string& value : values) {
        box->addItem(Text(value));
    }
    box->setCurrentIndex(std::max(0, box->findText(current)));
}

// An empty string means this filter lets every entry through.
QString ChosenFilter(const QComboBox* box) {
    return box->currentIndex() > 0 ? box->currentText() : QString();
}
} // namespace

HistoryDialog::HistoryDialog(std::filesystem::path backupFolder,
                             std::span<const std::uint8_t> workingImage, HistoryActions actions,
                             QWidget* parent)
    : QDialog(parent), backupFolder_(std::move(backupFolder)),
      workingImage_(workingImage.begin(), workingImage.end()), actions_(std::move(actions)) {
    setWindowTitle(tr("History"));
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);

    notice_ = new QLabel(this);
    notice_->setWordWrap(true);
    notice_->hide();

    portFilter_ = new QComboBox(this);
    portFilter_->setObjectName("portFilter");
    commandFilter_ = new QComboBox(this);
    commandFilter_->setObjectName("commandFilter");
    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(tr("Port:"), this));
    filters->addWidget(portFilter_, 1);
    filters->addWidget(new QLabel(tr("Command:"), this));
    filters->addWidget(commandFilter_, 1);

    entries_ = new QTreeWidget(this);
    entries_->setObjectName("entries");
    entries_->setRootIsDecorated(false);
    entries_->setUniformRowHeights(true);
    entries_->setSelectionMode(QAbstractItemView::SingleSelection);
    entries_->setHeaderLabels({tr("Entry"), tr("Time"), tr("Program"), tr("Port"), tr("Command"),
                               tr("Outcome"), tr("Cells"), tr("Backup")});

    details_ = new QPlainTextEdit(this);
    details_->setObjectName("details");
    details_->setReadOnly(true);
    details_->setFont(fixed);
    details_->setLineWrapMode(QPlainTextEdit::NoWrap);

    mapCaption_ = new QLabel(this);
    mapCaption_->setObjectName("mapCaption");
    mapCaption_->setWordWrap(true);
    map_ = new QTableWidget(kRows, kRowLength, this);
    map_->setObjectName("map");
    map_->setFont(fixed);
    map_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    map_->setSelectionMode(QAbstractItemView::NoSelection);
    QStringList columns;
    for (int column = 0; column < kRowLength; ++column) {
        // Gives "+0" through "+F": the column number in hexadecimal, upper-cased so that 10 reads
        // "+A".
        columns << QStringLiteral("+%1").arg(column, 1, 16).toUpper();
    }
    QStringList rows;
    for (int row = 0; row < kRows; ++row) {
        // The device address of the row's first cell, as four hex digits padded with zeros. Row 15
        // gives 0x0400 + 240 = 0x04F0, shown as "04F0".
        rows << QStringLiteral("%1")
                    .arg(kDeviceBase + row * kRowLength, 4, 16, QChar('0'))
                    .toUpper();
    }
    map_->setHorizontalHeaderLabels(columns);
    map_->setVerticalHeaderLabels(rows);
    map_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    map_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Puts an item in all 256 cells before the sizing below. No entry is chosen yet, so the cells
    // are blank.
    showMap();
    // All 256 cells in view at once, as in the window's hex dump.
    map_->resizeColumnsToContents();
    map_->resizeRowsToContents();
    // The minimum size is the header plus every row or column, plus the frame on both sides, so no
    // scroll bar is needed.
    int height = map_->horizontalHeader()->sizeHint().height() + 2 * map_->frameWidth();
    for (int row = 0; row < kRows; ++row) {
        height += map_->rowHeight(row);
    }
    int width = map_->verticalHeader()->sizeHint().width() + 2 * map_->frameWidth();
    for (int column = 0; column < kRowLength; ++column) {
        width += map_->columnWidth(column);
    }
    map_->setMinimumSize(width, height);

    openButton_ = new QPushButton(tr("Open as working image"), this);
    openButton_->setObjectName("openButton");
    saveButton_ = new QPushButton(tr("Save As…"), this);
    saveButton_->setObjectName("saveButton");
    writeButton_ = new QPushButton(tr("Write to unit…"), this);
    writeButton_->setObjectName("writeButton");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->addButton(openButton_, QDialogButtonBox::ActionRole);
    buttons->addButton(saveButton_, QDialogButtonBox::ActionRole);
    buttons->addButton(writeButton_, QDialogButtonBox::ActionRole);

    auto* chosen = new QHBoxLayout;
    chosen->addWidget(details_, 1);
    auto* mapColumn = new QVBoxLayout;
    mapColumn->addWidget(mapCaption_);
    mapColumn->addWidget(map_, 1);
    chosen->addLayout(mapColumn, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(notice_);
    layout->addLayout(filters);
    layout->addWidget(entries_, 1);
    layout->addLayout(chosen, 1);
    layout->addWidget(buttons);

    // Room for the list's columns and the details beside the map.
    resize(std::max(960, 2 * width), 680);

    connect(portFilter_, &QComboBox::currentIndexChanged, this, [this] { fillList(); });
    connect(commandFilter_, &QComboBox::currentIndexChanged, this, [this] { fillList(); });
    connect(entries_, &QTreeWidget::itemSelectionChanged, this, [this] { showChosen(); });
    connect(openButton_, &QPushButton::clicked, this, [this] { act(actions_.open); });
    connect(saveButton_, &QPushButton::clicked, this, [this] { act(actions_.saveAs); });
    connect(writeButton_, &QPushButton::clicked, this, [this] { act(actions_.write); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Fills filters and list for the first time; this is also what later reloads call.
    reload();
}

void HistoryDialog::reload() {
    try {
        log_ = files::ReadHistory(backupFolder_);
        // The notice is shown only when lines were skipped, but its text is set either way.
        notice_->setVisible(log_.skippedLines > 0);
        notice_->setText(log_.skippedLines == 1
                             ? tr("1 line of the history could not be read (cut short by a "
                                  "crash, or damaged) and is left out.")
                             : tr("%1 lines of the history could not be read (cut short by a "
                                  "crash, or damaged) and are left out.")
                                   .arg(log_.skippedLines));
    } catch (const image::FileError& error) {
        // An unreadable history leaves an empty log, so the list is empty and the error takes the
        // notice's place.
        log_ = {};
        notice_->setText(Text(error.what()));
        notice_->show();
    }
    // Filters first, so that fillList() reads the choices as they are restored.
    fillFilters();
    fillList();
}

void HistoryDialog::setWorkingImage(std::span<const std::uint8_t> image) {
    workingImage_.assign(image.begin(), image.end());
    showMap();
}

void HistoryDialog::fillFilters() {
    std::set<std::string> ports;
    std::set<std::string> commands;
    for (const files::HistoryEntry& entry : log_.entries) {
        ports.insert(files::PortLabel(entry.port));
        commands.insert(entry.command);
    }
    // Without the blockers, clearing and refilling each box would fire currentIndexChanged and
    // rebuild the list several times. reload() rebuilds it once afterwards.
    const QSignalBlocker portsQuiet(portFilter_);
    const QSignalBlocker commandsQuiet(commandFilter_);
    FillChoices(portFilter_, tr("All ports"), ports);
    FillChoices(commandFilter_, tr("All commands"), commands);
}

void HistoryDialog::fillList() {
    // The id is taken before clear(), because chosen() reads the selection that clear() destroys.
    const QString chosenId = chosen() != nullptr ? Text(chosen()->id) : QString();
    const QString port = ChosenFilter(portFilter_);
    const QString command = ChosenFilter(commandFilter_);
    {
        // Selection signals are held back while rebuilding; showChosen() runs once at the end
        // instead.
        const QSignalBlocker quiet(entries_);
        entries_->clear();
        // Walks the log backwards, so the log's last entry is listed first.
        for (int index = static_cast<int>(log_.entries.size()) - 1; index >= 0; --index) {
            const files::HistoryEntry& entry = log_.entries[static_cast<std::size_t>(index)];
            if ((!port.isEmpty() && Text(files::PortLabel(entry.port)) != port) ||
                (!command.isEmpty() && Text(entry.command) != command)) {
                continue;
            }
            auto* item = new QTreeWidgetItem(entries_, ColumnTexts(entry));
            // Stores the entry's position in log_.entries, not its row, because filtering changes
            // which row an entry lands on.
            item->setData(0, kIndexRole, index);
            // Selects the entry chosen before the rebuild, matched by the id text in column 0. If
            // a filter now hides it, nothing is selected and the details clear.
            if (item->text(0) == chosenId) {
                item->setSelected(true);
                entries_->setCurrentItem(item);
            }
        }
        for (int column = 0; column < entries_->columnCount(); ++column) {
            entries_->resizeColumnToContents(column);
        }
    }
    showChosen();
}

const files::HistoryEntry* HistoryDialog::chosen() const {
    const auto selected = entries_->selectedItems();
    if (selected.isEmpty()) {
        return nullptr;
    }
    // The stored index is valid only while log_ is unchanged. reload() rebuilds the list after
    // every new read, so the two stay in step.
    const int index = selected.front()->data(0, kIndexRole).toInt();
    return &log_.entries[static_cast<std::size_t>(index)];
}

void HistoryDialog::showChosen() {
    const files::HistoryEntry* entry = chosen();
    // Cleared first, so a failed load or an empty selection leaves no image and no stale reason
    // behind.
    chosenImage_.reset();
    noImage_.clear();
    if (entry == nullptr) {
        details_->clear();
    } else {
        details_->setPlainText(Text(files::EntryDetails(*entry)));
        try {
            chosenImage_ = files::EntryImage(backupFolder_, *entry);
        } catch (const image::FileError& error) {
            // An entry whose backup state is None gets a plain explanation. Any other failure
            // shows the file error.
            noImage_ = entry->backupState == files::BackupState::None
                           ? tr("This command kept no image.")
                           : Text(error.what());
        }
    }
    for (QPushButton* button : {openButton_, saveButton_, writeButton_}) {
        button->setEnabled(chosenImage_.has_value());
    }
    showMap();
}

void HistoryDialog::showMap() {
    // std::binary_search below needs these offsets in ascending order.
    const std::vector<int> differing =
        chosenImage_ ? image::DifferingCells(*chosenImage_, workingImage_) : std::vector<int>{};
    const QBrush changed = palette().brush(QPalette::Highlight);
    const QBrush changedText = palette().brush(QPalette::HighlightedText);
    for (int offset = 0; offset < kRows * kRowLength; ++offset) {
        // setItem() below replaces the cell's earlier item with this new one, which the table
        // takes ownership of.
        auto* cell = new QTableWidgetItem;
        cell->setTextAlignment(Qt::AlignCenter);
        if (chosenImage_) {
            const std::uint8_t value = (*chosenImage_)[static_cast<std::size_t>(offset)];
            const bool differs = std::binary_search(differing.begin(), differing.end(), offset);
            // Unchanged cells show "..". Changed cells show the entry's byte in hex, in highlight
            // colours.
            cell->setText(differs ? Text(image::HexByte(value)) : QStringLiteral(".."));
            if (differs) {
                cell->setBackground(changed);
                cell->setForeground(changedText);
            }
        }
        // Offset 37, for example, goes to row 37 / 16 = 2 and column 37 % 16 = 5, labelled 0420
        // and +5.
        map_->setItem(offset / kRowLength, offset % kRowLength, cell);
    }
    if (!chosenImage_) {
        // Empty when no entry is chosen; otherwise it holds the reason showChosen() recorded.
        mapCaption_->setText(noImage_);
    } else {
        mapCaption_->setText(
            tr("The entry's image where it differs from the working image: %1 of 256.")
                .arg(differing.size() == 1 ? tr("1 byte") : tr("%1 bytes").arg(differing.size())));
    }
}

void HistoryDialog::act(const EntryImageAction& action) {
    const files::HistoryEntry* entry = chosen();
    // Does nothing without a chosen entry, a loaded image, or a callback set for this action.
    if (entry != nullptr && chosenImage_ && action) {
        action(entry->id, *chosenImage_);
    }
}

} // namespace app
