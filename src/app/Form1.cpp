#include "app/Form1.h"

#include "app/AboutText.h"
#include "app/BusyGuard.h"
#include "app/EventLoopWaiter.h"
#include "app/HistoryDialog.h"
#include "app/Layout.h"
#include "app/QtFileDialog.h"
#include "app/QtMessageBox.h"
#include "device/InterruptedWriteFolder.h"
#include "device/SystemPorts.h"
#include "editor/EditImage.h"
#include "files/OpenImage.h"
#include "files/ReadBackup.h"
#include "files/SaveImage.h"
#include "files/Sha256.h"
#include "image/FileError.h"
#include "image/HexText.h"
#include "image/TempDir.h"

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

FormServices WithWorkFile(FormServices services) {
    if (services.workFile.empty()) {
        services.workFile = image::WorkFilePath();
    }
    return services;
}
} // namespace

Form1::Form1(FormServices services)
    : services_(WithWorkFile(std::move(services))), work_(services_.workFile) {
    if (services_.messages == nullptr) {
        ownMessages_ = std::make_unique<QtMessageBox>(this);
        services_.messages = ownMessages_.get();
    }
    if (services_.dialog == nullptr) {
        ownDialog_ = std::make_unique<QtFileDialog>(this);
        services_.dialog = ownDialog_.get();
    }
    if (services_.clock == nullptr) {
        ownClock_ = std::make_unique<device::SteadyClock>();
        services_.clock = ownClock_.get();
    }
    if (services_.waiter == nullptr) {
        ownWaiter_ = std::make_unique<EventLoopWaiter>();
        services_.waiter = ownWaiter_.get();
    }
    if (services_.portList == nullptr) {
        ownPortList_ = std::make_unique<device::SystemPorts>();
        services_.portList = ownPortList_.get();
    }
    if (services_.interrupted == nullptr) {
        ownInterrupted_ = std::make_unique<device::InterruptedWriteFolder>(
            device::InterruptedWritesFolder(), services_.portList);
        services_.interrupted = ownInterrupted_.get();
    }
    if (services_.booted == nullptr) {
        ownBooted_ = std::make_unique<device::BootedLoaderFolder>(device::BootedLoadersFolder());
        services_.booted = ownBooted_.get();
    }
    // Every Read is kept as a backup and every command in the history, in the
    // user's data folder, shared with torvenctl.
    commands_ = std::make_unique<device::DeviceCommands>(
        *services_.link, *services_.clock, *services_.interrupted, *this, *services_.messages,
        device::CommandPlaces{&work_, device::UnitRecords(files::BackupFolder(),
                                                          files::history::kWindow,
                                                          services_.portList)});
    commands_->rememberBootsIn(*services_.booted);
    setWindowTitle(kWindowCaption);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    buildMenus();
    buildControls();
}

Form1::~Form1() = default;

void Form1::buildMenus() {
    QMenuBar* bar = menuBar();
    mnuFile = bar->addMenu("File");
    mnuOpen = mnuFile->addAction("Open");
    mnuSave = mnuFile->addAction("Save As");
    mnuHistory = mnuFile->addAction("History\u2026");
    mnuExit = mnuFile->addAction("Exit");
    // "Edit" is a command on the menu bar itself, not a menu.
    mnuEdit = bar->addAction("Edit");
    mnuDevice = bar->addMenu("Device");
    mnuBoot = mnuDevice->addAction("Boot MCU");
    mnuRead = mnuDevice->addAction("Read MCU");
    mnuWrite = mnuDevice->addAction("Write MCU");
    mnuSetup = bar->addMenu("Setup");
    mnuCom1 = mnuSetup->addAction("COM1");
    mnuCom2 = mnuSetup->addAction("COM2");
    mnuCom1->setCheckable(true);
    mnuCom2->setCheckable(true);
    mnuCom1->setChecked(true);
    // The listed ports go above this, between COM2 and the fast loader.
    fastLoaderSeparator_ = mnuSetup->addSeparator();
    mnuFastLoader = mnuSetup->addAction("Fast loader");
    mnuFastLoader->setCheckable(true);
    mnuHelp = bar->addMenu("Help");
    mnuAbout = mnuHelp->addAction("About");

    // The usual keys, beside the captions rather than in them.
    mnuOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuSave->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    mnuExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    mnuRead->setShortcut(QKeySequence(Qt::Key_F5));

    connect(mnuOpen, &QAction::triggered, this, &Form1::mnuOpen_Click);
    connect(mnuSave, &QAction::triggered, this, &Form1::mnuSave_Click);
    connect(mnuHistory, &QAction::triggered, this, &Form1::mnuHistory_Click);
    connect(mnuExit, &QAction::triggered, this, &Form1::mnuExit_Click);
    connect(mnuEdit, &QAction::triggered, this, &Form1::mnuEdit_Click);
    connect(mnuBoot, &QAction::triggered, this, &Form1::mnuBoot_Click);
    connect(mnuRead, &QAction::triggered, this, &Form1::mnuRead_Click);
    connect(mnuWrite, &QAction::triggered, this, &Form1::mnuWrite_Click);
    connect(mnuCom1, &QAction::triggered, this, &Form1::mnuCom1_Click);
    connect(mnuCom2, &QAction::triggered, this, &Form1::mnuCom2_Click);
    connect(mnuAbout, &QAction::triggered, this, &Form1::mnuAbout_Click);
    // Read afresh at every opening: adapters come and go while it runs.
    connect(mnuSetup, &QMenu::aboutToShow, this, &Form1::refreshPortList);
}

void Form1::buildControls() {
    auto* client = new QWidget(this);
    client->setFixedSize(Pixels(kClientArea.width), Pixels(kClientArea.height));
    setCentralWidget(client);

    Text3 = new QPlainTextEdit(client);
    Text3->setObjectName("Text3");
    Text3->setGeometry(PixelRect(kHexView));
    Text3->setFont(HexFont());
    Text3->setReadOnly(true);
    Text3->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text3->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Text3->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The toolkit's default margins are wider than the design allows for 53
    // columns in 385 pixels: a one-pixel frame and no document margin.
    Text3->setFrameStyle(QFrame::Box | QFrame::Plain);
    Text3->setLineWidth(1);
    Text3->document()->setDocumentMargin(0);

    auto makeButton = [client](const char* caption, const Twips& geometry) {
        auto* button = new QPushButton(caption, client);
        button->setGeometry(PixelRect(geometry));
        button->setFont(ButtonFont());
        button->setAutoDefault(false);
        return button;
    };
    cmdWrite = makeButton("WRITE", kWriteButton);
    cmdRead = makeButton("READ", kReadButton);
    cmdBoot = makeButton("BOOT", kBootButton);
    cmdBoot->setObjectName("cmdBoot");
    cmdRead->setObjectName("cmdRead");
    cmdWrite->setObjectName("cmdWrite");
    connect(cmdBoot, &QPushButton::clicked, this, &Form1::cmdBoot_Click);
    connect(cmdRead, &QPushButton::clicked, this, &Form1::cmdRead_Click);
    connect(cmdWrite, &QPushButton::clicked, this, &Form1::cmdWrite_Click);

    ProgressBar1 = new QProgressBar(client);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setGeometry(PixelRect(kProgressBar));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);

    StatusBar1 = new QStatusBar(client);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setGeometry(PixelRect(kStatusBar));
    StatusBar1->setSizeGripEnabled(false);
    statusText_ = new QLabel(StatusBar1);
    StatusBar1->addWidget(statusText_, 1);
    // A field of its own beside the status text: what a command is counting,
    // how long is left, and at the end how long it took.
    progressDetail_ = new QLabel(StatusBar1);
    progressDetail_->setObjectName("ProgressDetail");
    StatusBar1->addPermanentWidget(progressDetail_);

    // Tab order as designed: the hex view first, then against the buttons'
    // visual order. The controls are created in that order, which is what
    // the focus chain follows; the progress bar and status bar between them
    // in the design take no focus, so the keyboard passes straight over them.
    Text3->setTabChangesFocus(true);

    // Fixed size: the client area below the menu bar is exactly the design's.
    setFixedSize(client->width(), client->height() + menuBar()->sizeHint().height());
}

void Form1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!centred_ && screen() != nullptr) {
        centred_ = true;
        QRect frame = frameGeometry();
        frame.moveCenter(screen()->availableGeometry().center());
        move(frame.topLeft());
    }
}

bool Form1::Form_Load() {
    SetDeviceCommandsEnabled(false);
    return InitWorkImage();
}

bool Form1::InitWorkImage() {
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

void Form1::Form_Unload() {
    if (unloaded_) {
        return;
    }
    unloaded_ = true;
    try {
        work_.remove();
    } catch (const image::FileError& error) {
        reportFailure(error.what());
    }
    if (services_.link->isOpen()) {
        services_.link->close();
    }
}

void Form1::closeEvent(QCloseEvent* event) {
    if (busy_) {
        closePending_ = true;
        event->ignore();
        return;
    }
    Form_Unload();
    event->accept();
}

template <typename Command> void Form1::runGuarded(Command&& command) {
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

void Form1::showCommandsEnabled(bool idle) {
    cmdBoot->setEnabled(idle);
    mnuBoot->setEnabled(idle);
    const bool device = idle && deviceCommandsEnabled_;
    mnuRead->setEnabled(device);
    mnuWrite->setEnabled(device);
    cmdRead->setEnabled(device);
    cmdWrite->setEnabled(device);
}

void Form1::reportFailure(const std::string& text) {
    services_.messages->show(text, seams::MsgStyle::Critical, "");
}

void Form1::mnuOpen_Click() {
    runGuarded([this] { files::OpenImage(*services_.dialog, work_, *this, *services_.messages); });
}

void Form1::mnuSave_Click() {
    runGuarded([this] { files::SaveImage(*services_.dialog, work_, *services_.messages); });
}

void Form1::mnuExit_Click() {
    close();
}

void Form1::mnuEdit_Click() {
    // Decided at each Edit: the terminal the programmer was started from, if
    // it can be handed over, else a terminal window of the editor's own.
    runGuarded([this] {
        editor::EditImage(work_, *this, *services_.messages, *services_.waiter,
                          editor::ChooseEditor(editor::OwnsTerminal()));
    });
}

void Form1::mnuBoot_Click() {
    runGuarded([this] {
        // The tick chooses what this BOOT sends; what then runs on the unit
        // decides how WRITE reaches it, whatever the tick says later.
        const auto booted = commands_->Boot(mnuFastLoader->isChecked() ? device::Loader::Fast
                                                                       : device::Loader::Standard);
        // A write that ended without an answer can be undone now that the
        // unit has been reset and booted again.
        if (booted == device::Outcome::Done) {
            offerWriteBack();
        }
    });
}

void Form1::mnuRead_Click() {
    // The command keeps the unit's bytes as the working image and as a backup.
    runGuarded([this] { commands_->Read(); });
}

void Form1::mnuWrite_Click() {
    runGuarded([this] {
        // What goes to the unit is what the working file holds now, and the
        // view shows exactly that before the user confirms: the editor may
        // have changed the file since it was last shown.
        std::vector<std::uint8_t> bytes;
        try {
            work_.positionStart();
            bytes = work_.readBlock(image::kCells);
        } catch (const image::FileError& error) {
            Text3->clear();
            services_.messages->show(error.what(), seams::MsgStyle::Critical, "Write");
            return;
        }
        showBytes(bytes);
        // Offsets a short image lacks (shown as "--") are sent as 0xFF.
        device::DeviceImage image;
        image.fill(image::WorkImage::kFill);
        std::copy(bytes.begin(), bytes.end(), image.begin());
        writeToUnit(image, WorkingFile(image), files::history::kWrite);
    });
}

void Form1::writeToUnit(const device::DeviceImage& image, const files::NamedFile& from,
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

void Form1::offerWriteBack() {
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

void Form1::mnuHistory_Click() {
    runGuarded([this] {
        std::vector<std::uint8_t> working;
        try {
            working = work_.readAll();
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
            shown->setWorkingImage(work_.readAll());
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
            device::DeviceImage image{};
            std::copy_n(bytes.begin(), std::min(bytes.size(), image.size()), image.begin());
            writeToUnit(image, {"history entry " + id, files::Sha256Hex(image)},
                        files::history::kRestore);
            shown->reload();
        };
        HistoryDialog dialog(files::BackupFolder(), working, std::move(actions), this);
        shown = &dialog;
        dialog.exec();
    });
}

files::NamedFile Form1::WorkingFile(const device::DeviceImage& image) const {
    return {work_.path().filename().string(), files::Sha256Hex(image)};
}

void Form1::mnuCom1_Click() {
    mnuCom2->setChecked(false);
    checkOnly(mnuCom1);
    chosenListedDevice_.clear();
    services_.link->select(services_.ports.port(1));
}

void Form1::mnuCom2_Click() {
    mnuCom1->setChecked(false);
    checkOnly(mnuCom2);
    chosenListedDevice_.clear();
    services_.link->select(services_.ports.port(2));
}

void Form1::mnuListedPort_Click(const device::PortInfo& port) {
    chosenListedDevice_ = port.device;
    for (QAction* listed : listedPorts_) {
        if (listed->data().toString().toStdString() == port.device) {
            checkOnly(listed);
        }
    }
    // Named by its device in messages: the list's names are the system's.
    services_.link->select({"", port.device});
}

void Form1::checkOnly(QAction* chosen) {
    for (QAction* action : mnuSetup->actions()) {
        if (action->isCheckable() && action != mnuFastLoader) {
            action->setChecked(action == chosen);
        }
    }
}

void Form1::refreshPortList() {
    for (QAction* listed : listedPorts_) {
        mnuSetup->removeAction(listed);
        listed->deleteLater();
    }
    listedPorts_.clear();
    const auto ports = services_.portList->ports();
    if (ports.empty()) {
        return;
    }
    listedPorts_.push_back(mnuSetup->insertSeparator(fastLoaderSeparator_));
    for (const device::PortInfo& port : ports) {
        // A description may hold "&", which a menu would take for a mnemonic.
        QString text = QString::fromStdString(device::PortMenuText(port));
        text.replace('&', "&&");
        auto* action = new QAction(text, mnuSetup);
        mnuSetup->insertAction(fastLoaderSeparator_, action);
        action->setData(QString::fromStdString(port.device));
        action->setCheckable(true);
        action->setChecked(!chosenListedDevice_.empty() && port.device == chosenListedDevice_);
        connect(action, &QAction::triggered, this, [this, port] { mnuListedPort_Click(port); });
        listedPorts_.push_back(action);
    }
}

void Form1::mnuAbout_Click() {
    runGuarded([this] {
        services_.messages->show(
            AboutText(files::BackupFolder(), device::InterruptedWritesFolder()),
            seams::MsgStyle::Information, kAboutTitle);
    });
}

void Form1::setStatusText(const std::string& text) {
    statusText_->setText(QString::fromStdString(text));
}

void Form1::setProgressMax(int maximum) {
    ProgressBar1->setMaximum(maximum);
}

void Form1::setProgressValue(int value) {
    // Left to itself the bar repaints and flushes to the screen at once on
    // every step, between one byte and the next: during Boot's upload that
    // holds back the bytes, and during Write each cell's next byte. Held
    // back here, the paint happens in the event loop the command runs while
    // it waits for the device, which it does after every byte it sends.
    ProgressBar1->setUpdatesEnabled(false);
    ProgressBar1->setValue(value);
    ProgressBar1->setUpdatesEnabled(true);
}

void Form1::SetDeviceCommandsEnabled(bool enabled) {
    deviceCommandsEnabled_ = enabled;
    // While a command runs they stay greyed; they show this state after it.
    const bool shown = enabled && !busy_;
    mnuRead->setEnabled(shown);
    mnuWrite->setEnabled(shown);
    cmdRead->setEnabled(shown);
    cmdWrite->setEnabled(shown);
}

void Form1::setProgressDetail(const std::string& text) {
    progressDetail_->setText(QString::fromStdString(text));
}

void Form1::ShowImage() {
    std::vector<std::uint8_t> bytes;
    try {
        work_.positionStart();
        bytes = work_.readBlock(image::WorkImage::kSize);
    } catch (const image::FileError& error) {
        Text3->clear();
        reportFailure(error.what());
        return;
    }
    showBytes(bytes);
}

void Form1::showBytes(std::span<const std::uint8_t> bytes) {
    Text3->setPlainText(QString::fromStdString(image::HexText(bytes)));
}

} // namespace app
