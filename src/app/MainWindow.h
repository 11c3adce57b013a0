#pragma once

#include "device/Clock.h"
#include "device/DeviceCommands.h"
#include "device/InterruptedWrites.h"
#include "device/PortList.h"
#include "device/PortMap.h"
#include "device/SerialLink.h"
#include "editor/ProcessWaiter.h"
#include "files/FileDialog.h"
#include "files/HistoryEntry.h"
#include "image/WorkImage.h"
#include "seams/CommandView.h"
#include "seams/MessageBox.h"

#include <QMainWindow>

#include <filesystem>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;

namespace app {

// What the window works through, every one given by whoever makes the
// window and outliving it: main gives the toolkit's boxes and dialogs and the
// system's clock, ports and folders; tests give recorders and scripted
// stand-ins.
struct WindowServices {
    device::SerialLink* link = nullptr; // COM1 selected
    device::PortMap ports;              // the devices behind COM1 and COM2
    seams::MessageBox* messages = nullptr;
    files::FileDialog* dialog = nullptr;
    device::Clock* clock = nullptr;
    std::filesystem::path workFile;
    // Waits for the editor; main's keeps the window painting meanwhile.
    editor::ProcessWaiter* waiter = nullptr;
    // Notes of writes that did not finish; main's are shared with torvenctl.
    device::InterruptedWrites* interrupted = nullptr;
    // The ports the Setup menu lists.
    device::PortList* portList = nullptr;
    // Which loader each port's unit was booted with; main's are shared with
    // torvenctl.
    device::BootedLoaders* booted = nullptr;
};

// The programmer's one window. Its handlers run the commands; the commands
// themselves live in the core libraries and reach the window only through
// the CommandView and MessageBox seams.
class MainWindow : public QMainWindow, public seams::CommandView {
public:
    explicit MainWindow(WindowServices services);
    ~MainWindow() override;

    // Start-up, before the window is first shown, and shut-down, however the
    // window is closed. Start-up is false when the working image cannot be
    // made: the user has been told why, and the window must not be shown.
    bool start();
    void shutDown();

    void openImage();
    void saveImageAs();
    void exitProgram();
    // File > History...: the commands sent to units, and their backups.
    void showHistory();
    void editImage();
    void bootUnit();
    void readUnit();
    void writeUnit();
    void chooseCom1();
    void chooseCom2();
    // A port the system reports, chosen from the Setup menu's list.
    void chooseListedPort(const device::PortInfo& port);
    void showAbout();

    // seams::CommandView
    void setStatusText(const std::string& text) override;
    void setProgressMax(int maximum) override;
    void setProgressValue(int value) override;
    void SetDeviceCommandsEnabled(bool enabled) override;
    void ShowImage() override;
    void setProgressDetail(const std::string& text) override;

    bool busy() const { return busy_; }
    image::WorkImage& workImage() { return work_; }
    device::DeviceCommands& deviceCommands() { return *commands_; }

    // The controls. Each keeps its design name as its object name (Text3,
    // cmdBoot, mnuOpen, ...), which is what the object tree shows.
    QPushButton* bootButton;
    QPushButton* readButton;
    QPushButton* writeButton;
    QPlainTextEdit* hexView;
    QProgressBar* progress;
    QStatusBar* statusPanel;
    QMenu* fileMenu;
    QAction* openAction;
    QAction* saveAsAction;
    QAction* historyAction;
    QAction* exitAction;
    QAction* editAction;
    QMenu* deviceMenu;
    QAction* bootAction;
    QAction* readAction;
    QAction* writeAction;
    QMenu* setupMenu;
    QAction* com1Action;
    QAction* com2Action;
    // Checked: BOOT sends the fast loader; after such a BOOT, WRITE programs
    // only the cells that differ.
    QAction* fastLoaderAction;
    QMenu* helpMenu;
    QAction* aboutAction;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    bool createWorkImage();
    // Runs a command with the window's input held off; a close asked for
    // meanwhile is carried out once it has ended.
    template <typename Command> void runGuarded(Command&& command);
    void reportFailure(const std::string& text);
    void showBytes(std::span<const std::uint8_t> bytes);
    // Lists the ports there are now below COM1 and COM2, checking the one
    // chosen from the list, if it is still there.
    void refreshPortList();
    // One check mark across COM1, COM2 and the listed ports.
    void checkOnly(QAction* chosen);
    // A write of these bytes the way the unit takes it: framed cells after a
    // fast BOOT, the standard Write otherwise. Offers to write back what the
    // unit held before when cells did not program.
    void writeToUnit(const device::DeviceImage& image, const files::NamedFile& from,
                     const char* reason);
    // What the unit held before a write that went wrong, written back after
    // its own question.
    void offerWriteBack();
    // The working file by name, with the SHA-256 of what a write takes from it.
    files::NamedFile workingFile(const device::DeviceImage& image) const;
    // BOOT, READ, WRITE and their menu items as they are to look: while a
    // command runs none of them, after it BOOT and the device commands' state.
    void showCommandsEnabled(bool idle);

    // The Setup menu's listed ports, and the device of the one chosen there
    // (empty while COM1 or COM2 is the choice).
    std::vector<QAction*> listedPorts_;
    QAction* fastLoaderSeparator_ = nullptr;
    std::string chosenListedDevice_;
    WindowServices services_;
    image::WorkImage work_;
    std::unique_ptr<device::DeviceCommands> commands_;
    QLabel* statusText_ = nullptr;
    QLabel* progressDetail_ = nullptr;
    // Read MCU, Write MCU, READ and WRITE, as the commands left them.
    bool deviceCommandsEnabled_ = false;
    // What the unit held before the last write that went wrong, while it may
    // still be written back: its bytes and its backup.
    struct HeldBefore {
        device::DeviceImage bytes;
        files::NamedFile backup;
    };
    std::optional<HeldBefore> heldBefore_;
    bool busy_ = false;
    bool closePending_ = false;
    bool hasShutDown_ = false;
    bool centred_ = false;
};

} // namespace app
