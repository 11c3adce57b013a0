#include "app/MainWindow.h"

#include "app/AboutText.h"
#include "app/BusyGuard.h"
#include "app/HistoryDialog.h"
#include "app/Layout.h"
#include "device/InterruptedWriteFolder.h"
#include "editor/EditImage.h"
#include "files/OpenImage.h"
#include "files/ReadBackup.h"
#include "files/SaveImage.h"
#include "files/Sha256.h"
#include "image/Cells.h"
#include "image/FileError.h"
#include "image/HexText.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>

#include <initializer_list>
#include <utility>

namespace app {

namespace {
QRect PixelRect(const Twips& twips) {
    return {Pixels(twips.left), Pixels(twips.top), Pixels(twips.width), Pixels(twips.height)};
}

QFont ButtonFont() {
    QFont font;
    font.setFamilies({"MS Sans Serif", "Liberation Sans"});
    font.setPointSizeF(8.25);
    font.setBold(true);
    return font;
}

QFont HexFont() {
    constexpr int kPointSize = 9;
    QFont font;
    // Liberation Mono has the metrics of Courier New, so the dump fits the box
    // exactly as designed.
    font.setFamilies({"Courier New", "Liberation Mono"});
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPointSize(kPointSize);
    if (QFontInfo(font).fixedPitch()) {
        return font;
    }
    // Without either, the matcher may settle on a proportional face and the
    // columns of the dump no longer line up: take the system's fixed font,
    // and where even that is not fixed (a fontconfig without its aliases),
    // any installed fixed-pitch family.
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(kPointSize);
    if (QFontInfo(font).fixedPitch()) {
        return font;
    }
    for (const QString& family : QFontDatabase::families(QFontDatabase::Latin)) {
        if (QFontDatabase::isFixedPitch(family)) {
            font.setFamilies({family});
            break;
        }
    }
    return font;
}

constexpr const char* kNoWorkImage =
    "The programmer keeps the image it works on in that file and cannot start without it.";
} // namespace

MainWindow::MainWindow(WindowServices services)
    : services_(std::move(services)), work_(services_.workFile) {
    // Every Read is kept as a backup and every command in the history, in the
    // user's data folder, shared with torvenctl.
    commands_ = std::make_unique<device::DeviceCommands>(
        *services_.link, *services_.clock, *services_.interrupted, *this, *services_.messages,
        device::CommandPlaces{&work_,
                              device::UnitRecords(files::BackupFolder(), files::history::kWindow,
                                                  services_.portList)});
    commands_->rememberBootsIn(*services_.booted);
    setWindowTitle(kWindowCaption);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    buildMenus();
    buildControls();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildMenus() {
    QMenuBar* bar = menuBar();
    fileMenu = bar->addMenu("File");
    openAction = fileMenu->addAction("Open");
    saveAsAction = fileMenu->addAction("Save As");
    historyAction = fileMenu->addAction("History\u2026");
    exitAction = fileMenu->addAction("Exit");
    // "Edit" is a command on the menu bar itself, not a menu.
    editAction = bar->addAction("Edit");
    deviceMenu = bar->addMenu("Device");
    bootAction = deviceMenu->addAction("Boot MCU");
    readAction = deviceMenu->addAction("Read MCU");
    writeAction = deviceMenu->addAction("Write MCU");
    setupMenu = bar->addMenu("Setup");
    com1Action = setupMenu->addAction("COM1");
    com2Action = setupMenu->addAction("COM2");
    com1Action->setCheckable(true);
    com2Action->setCheckable(true);
    com1Action->setChecked(true);
    // The listed ports go above this, between COM2 and the fast loader.
    fastLoaderSeparator_ = setupMenu->addSeparator();
    fastLoaderAction = setupMenu->addAction("Fast loader");
    fastLoaderAction->setCheckable(true);
    helpMenu = bar->addMenu("Help");
    aboutAction = helpMenu->addAction("About");
    // The design's names, which the object tree shows and tests look for.
    for (const auto& [object, designName] : std::initializer_list<std::pair<QObject*, const char*>>{
             {fileMenu, "mnuFile"},
             {openAction, "mnuOpen"},
             {saveAsAction, "mnuSave"},
             {historyAction, "mnuHistory"},
             {exitAction, "mnuExit"},
             {editAction, "mnuEdit"},
             {deviceMenu, "mnuDevice"},
             {bootAction, "mnuBoot"},
             {readAction, "mnuRead"},
             {writeAction, "mnuWrite"},
             {setupMenu, "mnuSetup"},
             {com1Action, "mnuCom1"},
             {com2Action, "mnuCom2"},
             {fastLoaderAction, "mnuFastLoader"},
             {helpMenu, "mnuHelp"},
             {aboutAction, "mnuAbout"}}) {
        object->setObjectName(designName);
    }

    // The usual keys, beside the captions rather than in them.
    openAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    saveAsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    exitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    readAction->setShortcut(QKeySequence(Qt::Key_F5));

    connect(openAction, &QAction::triggered, this, &MainWindow::openImage);
    connect(saveAsAction, &QAction::triggered, this, &MainWindow::saveImageAs);
    connect(historyAction, &QAction::triggered, this, &MainWindow::showHistory);
    connect(exitAction, &QAction::triggered, this, &MainWindow::exitProgram);
    connect(editAction, &QAction::triggered, this, &MainWindow::editImage);
    connect(bootAction, &QAction::triggered, this, &MainWindow::bootUnit);
    connect(readAction, &QAction::triggered, this, &MainWindow::readUnit);
    connect(writeAction, &QAction::triggered, this, &MainWindow::writeUnit);
    connect(com1Action, &QAction::triggered, this, &MainWindow::chooseCom1);
    connect(com2Action, &QAction::triggered, this, &MainWindow::chooseCom2);
    connect(aboutAction, &QAction::triggered, this, &MainWindow::showAbout);
    // Read afresh at every opening: adapters come and go while it runs.
    connect(setupMenu, &QMenu::aboutToShow, this, &MainWindow::refreshPortList);
}

void MainWindow::buildControls() {
    auto* client = new QWidget(this);
    client->setFixedSize(Pixels(kClientArea.width), Pixels(kClientArea.height));
    setCentralWidget(client);

    hexView = new QPlainTextEdit(client);
    hexView->setObjectName("Text3");
    hexView->setGeometry(PixelRect(kHexView));
    hexView->setFont(HexFont());
    hexView->setReadOnly(true);
    hexView->setLineWrapMode(QPlainTextEdit::NoWrap);
    hexView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    hexView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The toolkit's default margins are wider than the design allows for 53
    // columns in 385 pixels: a one-pixel frame and no document margin.
    hexView->setFrameStyle(QFrame::Box | QFrame::Plain);
    hexView->setLineWidth(1);
    hexView->document()->setDocumentMargin(0);

    auto makeButton = [client](const char* caption, const Twips& geometry) {
        auto* button = new QPushButton(caption, client);
        button->setGeometry(PixelRect(geometry));
        button->setFont(ButtonFont());
        button->setAutoDefault(false);
        return button;
    };
    writeButton = makeButton("WRITE", kWriteButton);
    readButton = makeButton("READ", kReadButton);
    bootButton = makeButton("BOOT", kBootButton);
    bootButton->setObjectName("cmdBoot");
    readButton->setObjectName("cmdRead");
    writeButton->setObjectName("cmdWrite");
    connect(bootButton, &QPushButton::clicked, this, &MainWindow::bootUnit);
    connect(readButton, &QPushButton::clicked, this, &MainWindow::readUnit);
    connect(writeButton, &QPushButton::clicked, this, &MainWindow::writeUnit);

    progress = new QProgressBar(client);
    progress->setObjectName("ProgressBar1");
    progress->setGeometry(PixelRect(kProgressBar));
    progress->setTextVisible(false);
    progress->setRange(0, 100);
    progress->setValue(0);

    statusPanel = new QStatusBar(client);
    statusPanel->setObjectName("StatusBar1");
    statusPanel->setGeometry(PixelRect(kStatusBar));
    statusPanel->setSizeGripEnabled(false);
    statusText_ = new QLabel(statusPanel);
    statusPanel->addWidget(statusText_, 1);
    // A field of its own beside the status text: what a command is counting,
    // how long is left, and at the end how long it took.
    progressDetail_ = new QLabel(statusPanel);
    progressDetail_->setObjectName("ProgressDetail");
    statusPanel->addPermanentWidget(progressDetail_);

    // Tab order as designed: the hex view first, then against the buttons'
    // visual order. The controls are created in that order, which is what
    // the focus chain follows; the progress bar and status bar between them
    // in the design take no focus, so the keyboard passes straight over them.
    hexView->setTabChangesFocus(true);

    // Fixed size: the client area below the menu bar is exactly the design's.
    setFixedSize(client->width(), client->height() + menuBar()->sizeHint().height());
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!centred_ && screen() != nullptr) {
        centred_ = true;
        QRect frame = frameGeometry();
        frame.moveCenter(screen()->availableGeometry().center());
        move(frame.topLeft());
    }
}

bool MainWindow::start() {
    SetDeviceCommandsEnabled(false);
    return createWorkImage();
}

bool MainWindow::createWorkImage() {
    QCoreApplication::processEvents();
    try {
        work_.create();
    } catch (const image::FileError& error) {
        // Nothing is written through whatever stands at the name. A window
        // without its working image would take Reads and keep nothing of
        // them, so the program must not go on.
        reportFailure(std::string(error.what()) + "\n" + kNoWorkImage);
        return false;
    }
    ShowImage();
    return true;
}

void MainWindow::shutDown() {
    if (hasShutDown_) {
        return;
    }
    hasShutDown_ = true;
    try {
        work_.remove();
    } catch (const image::FileError& error) {
        reportFailure(error.what());
    }
    if (services_.link->isOpen()) {
        services_.link->close();
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (busy_) {
        closePending_ = true;
        event->ignore();
        return;
    }
    shutDown();
    event->accept();
}

template <typename Command> void MainWindow::runGuarded(Command&& command) {
    if (busy_) {
        return;
    }
    {
        BusyGuard guard(this, busy_);
        // The commands that talk to the unit look as they are while one runs:
        // not to be chosen. They come back as the command left them.
        showCommandsEnabled(false);
        command();
    }
    showCommandsEnabled(true);
    if (closePending_) {
        closePending_ = false;
        close();
    }
}

void MainWindow::showCommandsEnabled(bool idle) {
    bootButton->setEnabled(idle);
    bootAction->setEnabled(idle);
    const bool device = idle && deviceCommandsEnabled_;
    readAction->setEnabled(device);
    writeAction->setEnabled(device);
    readButton->setEnabled(device);
    writeButton->setEnabled(device);
}

void MainWindow::reportFailure(const std::string& text) {
    services_.messages->show(text, seams::MsgStyle::Critical, "");
}

void MainWindow::openImage() {
    runGuarded([this] { files::OpenImage(*services_.dialog, work_, *this, *services_.messages); });
}

void MainWindow::saveImageAs() {
    runGuarded([this] { files::SaveImage(*services_.dialog, work_, *services_.messages); });
}

void MainWindow::exitProgram() {
    close();
}

void MainWindow::editImage() {
    // Decided at each Edit: the terminal the programmer was started from, if
    // it can be handed over, else a terminal window of the editor's own.
    runGuarded([this] {
        editor::EditImage(work_, *this, *services_.messages, *services_.waiter,
                          editor::ChooseEditor(editor::OwnsTerminal()));
    });
}

void MainWindow::bootUnit() {
    runGuarded([this] {
        // The tick chooses what this BOOT sends; what then runs on the unit
        // decides how WRITE reaches it, whatever the tick says later.
        const auto booted = commands_->Boot(
            fastLoaderAction->isChecked() ? device::Loader::Fast : device::Loader::Standard);
        // A write that ended without an answer can be undone now that the
        // unit has been reset and booted again.
        if (booted == device::Outcome::Done) {
            offerWriteBack();
        }
    });
}

void MainWindow::readUnit() {
    // The command keeps the unit's bytes as the working image and as a backup.
    runGuarded([this] { commands_->Read(); });
}

void MainWindow::writeUnit() {
    runGuarded([this] {
        // What goes to the unit is what the working file holds now, and the
        // view shows exactly that before the user confirms: the editor may
        // have changed the file since it was last shown.
        std::vector<std::uint8_t> bytes;
        try {
            bytes = work_.bytes(0, image::kCells);
        } catch (const image::FileError& error) {
            hexView->clear();
            services_.messages->show(error.what(), seams::MsgStyle::Critical, "Write");
            return;
        }
        showBytes(bytes);
        // Offsets a short image lacks (shown as "--") are sent as 0xFF.
        const device::DeviceImage image = device::ToDeviceImage(bytes);
        writeToUnit(image, workingFile(image), files::history::kWrite);
    });
}

void MainWindow::writeToUnit(const device::DeviceImage& image, const files::NamedFile& from,
                             const char* reason) {
    if (commands_->bootedLoader() != device::Loader::Fast) {
        commands_->Write(image, from, reason);
        return;
    }
    // What the unit held before is kept as soon as it is read; what it
    // holds now, afterwards.
    device::WritePlan plan;
    plan.loader = device::Loader::Fast;
    plan.reason = reason == files::history::kWrite ? files::history::kFastWrite : reason;
    plan.writtenFrom = from;
    const auto result = commands_->ReadThenWrite(image, plan);
    heldBefore_.reset();
    if (!result.before || result.copyBefore.file.empty()) {
        return;
    }
    HeldBefore before{*result.before,
                      {result.copyBefore.file.filename().string(), result.copyBefore.sha256}};
    if (result.outcome == device::Outcome::Done && !result.badOffsets.empty()) {
        heldBefore_ = before;
        offerWriteBack();
    } else if (device::IsNoAnswer(result.outcome) || result.outcome == device::Outcome::Garbled) {
        // Offered once the unit has been reset and booted again.
        heldBefore_ = before;
    }
}

void MainWindow::offerWriteBack() {
    if (!heldBefore_) {
        return;
    }
    const HeldBefore before = *heldBefore_;
    heldBefore_.reset();
    const std::string question =
        "Write back what the unit held before?\n\nThe write went wrong. What the unit held "
        "before it is kept in " +
        before.backup.name +
        "; OK writes it back to the unit, after its own question. Cancel leaves the unit as it "
        "is.";
    if (services_.messages->show(question, seams::MsgStyle::OkCancel, "Write") ==
        seams::MsgAnswer::Ok) {
        writeToUnit(before.bytes, before.backup, files::history::kRestore);
    }
}

void MainWindow::showHistory() {
    runGuarded([this] {
        std::vector<std::uint8_t> working;
        try {
            working = work_.bytes();
        } catch (const image::FileError& error) {
            reportFailure(error.what());
        }
        HistoryActions actions;
        HistoryDialog* shown = nullptr;
        actions.open = [this, &shown](const std::string&, const std::vector<std::uint8_t>& bytes) {
            // As Open of the backup: the working image and the view change.
            try {
                files::ImportImage(bytes, work_, *this);
            } catch (const image::FileError& error) {
                reportFailure(error.what());
            }
            shown->setWorkingImage(work_.bytes());
        };
        actions.saveAs = [this](const std::string&, const std::vector<std::uint8_t>& bytes) {
            files::SaveBytes(*services_.dialog, bytes, *services_.messages);
        };
        actions.write = [this, &shown](const std::string& id,
                                       const std::vector<std::uint8_t>& bytes) {
            if (!deviceCommandsEnabled_) {
                services_.messages->show("BOOT the unit first: writing needs its loader running.",
                                         seams::MsgStyle::Critical, "Write");
                return;
            }
            const device::DeviceImage image = device::ToDeviceImage(bytes);
            writeToUnit(image, {"history entry " + id, files::Sha256Hex(image)},
                        files::history::kRestore);
            shown->reload();
        };
        HistoryDialog dialog(files::BackupFolder(), working, std::move(actions), this);
        shown = &dialog;
        dialog.exec();
    });
}

files::NamedFile MainWindow::workingFile(const device::DeviceImage& image) const {
    return {work_.path().filename().string(), files::Sha256Hex(image)};
}

void MainWindow::chooseCom1() {
    com2Action->setChecked(false);
    checkOnly(com1Action);
    chosenListedDevice_.clear();
    services_.link->select(services_.ports.port(1));
}

void MainWindow::chooseCom2() {
    com1Action->setChecked(false);
    checkOnly(com2Action);
    chosenListedDevice_.clear();
    services_.link->select(services_.ports.port(2));
}

void MainWindow::chooseListedPort(const device::PortInfo& port) {
    chosenListedDevice_ = port.device;
    for (QAction* listed : listedPorts_) {
        if (listed->data().toString().toStdString() == port.device) {
            checkOnly(listed);
        }
    }
    // Named by its device in messages: the list's names are the system's.
    services_.link->select({"", port.device});
}

void MainWindow::checkOnly(QAction* chosen) {
    for (QAction* action : setupMenu->actions()) {
        if (action->isCheckable() && action != fastLoaderAction) {
            action->setChecked(action == chosen);
        }
    }
}

void MainWindow::refreshPortList() {
    for (QAction* listed : listedPorts_) {
        setupMenu->removeAction(listed);
        listed->deleteLater();
    }
    listedPorts_.clear();
    const auto ports = services_.portList->ports();
    if (ports.empty()) {
        return;
    }
    listedPorts_.push_back(setupMenu->insertSeparator(fastLoaderSeparator_));
    for (const device::PortInfo& port : ports) {
        // A description may hold "&", which a menu would take for a mnemonic.
        QString text = QString::fromStdString(device::PortMenuText(port));
        text.replace('&', "&&");
        auto* action = new QAction(text, setupMenu);
        setupMenu->insertAction(fastLoaderSeparator_, action);
        action->setData(QString::fromStdString(port.device));
        action->setCheckable(true);
        action->setChecked(!chosenListedDevice_.empty() && port.device == chosenListedDevice_);
        connect(action, &QAction::triggered, this, [this, port] { chooseListedPort(port); });
        listedPorts_.push_back(action);
    }
}

void MainWindow::showAbout() {
    runGuarded([this] {
        services_.messages->show(
            AboutText(files::BackupFolder(), device::InterruptedWritesFolder()),
            seams::MsgStyle::Information, kAboutTitle);
    });
}

void MainWindow::setStatusText(const std::string& text) {
    statusText_->setText(QString::fromStdString(text));
}

void MainWindow::setProgressMax(int maximum) {
    progress->setMaximum(maximum);
}

void MainWindow::setProgressValue(int value) {
    // Left to itself the bar repaints and flushes to the screen at once on
    // every step, between one byte and the next: during Boot's upload that
    // holds back the bytes, and during Write each cell's next byte. Held
    // back here, the paint happens in the event loop the command runs while
    // it waits for the device, which it does after every byte it sends.
    progress->setUpdatesEnabled(false);
    progress->setValue(value);
    progress->setUpdatesEnabled(true);
}

void MainWindow::SetDeviceCommandsEnabled(bool enabled) {
    deviceCommandsEnabled_ = enabled;
    // While a command runs they stay greyed; they show this state after it.
    const bool shown = enabled && !busy_;
    readAction->setEnabled(shown);
    writeAction->setEnabled(shown);
    readButton->setEnabled(shown);
    writeButton->setEnabled(shown);
}

void MainWindow::setProgressDetail(const std::string& text) {
    progressDetail_->setText(QString::fromStdString(text));
}

void MainWindow::ShowImage() {
    std::vector<std::uint8_t> bytes;
    try {
        bytes = work_.bytes(0, image::kCells);
    } catch (const image::FileError& error) {
        hexView->clear();
        reportFailure(error.what());
        return;
    }
    showBytes(bytes);
}

void MainWindow::showBytes(std::span<const std::uint8_t> bytes) {
    hexView->setPlainText(QString::fromStdString(image::HexText(bytes)));
}

} // namespace app
