#include "device/SerialPort.h"

#include "device/AbandonedLockFile.h"
#include "device/InterruptedWriteFolder.h"
#include "device/PortProblem.h"

#include <QEventLoop>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace device {

SerialPort::SerialPort(PortName port) : port_(std::move(port)) {
    QObject::connect(&serial_, &QSerialPort::errorOccurred,
                     [this](QSerialPort::SerialPortError error) { noteError(error); });
}

SerialPort::~SerialPort() {
    close();
}

void SerialPort::noteError(QSerialPort::SerialPortError error) {
    // A hang-up or an unplugged adapter shows as a resource error; after it
    // no byte will arrive, so the waiting command ends at once.
    if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError ||
        error == QSerialPort::WriteError) {
        failed_ = true;
    }
}

image::Status SerialPort::lockDevice() {
    // Opening a terminal device for the lock alone changes nothing on the
    // line: no settings, no flush.
    const std::string location = SystemLocation(port_.device);
    image::FileDescriptor fd(
        ::open(location.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        std::string reason = WhyPortCannotOpen(errno, location);
        if (location != port_.device) {
            reason = "the name means " + location + ", and " + reason;
        }
        return image::Status::Failed(std::move(reason));
    }
    // A file, a FIFO or /dev/null would take the bytes and answer nothing.
    if (::isatty(fd.get()) == 0) {
        return image::Status::Failed(NotASerialDevice(fd.get()));
    }
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        return image::Status::Failed(WhyPortCannotOpen(errno, port_.device));
    }
    lockFd_ = std::move(fd);
    return image::Status::Ok();
}

void SerialPort::unlockDevice() {
    lockFd_.reset(); // releases the lock
}

bool SerialPort::inUseElsewhere() {
    if (isOpen()) {
        return false;
    }
    if (const image::Status locked = lockDevice(); !locked) {
        return locked.reason() == kPortBusy;
    }
    unlockDevice();
    return false;
}

image::Status SerialPort::open() {
    failed_ = false;
    if (image::Status locked = lockDevice(); !locked) {
        return locked;
    }
    // The very file the lock is on.
    const std::string location = SystemLocation(port_.device);
    serial_.setPortName(QString::fromStdString(location));
    bool opened = serial_.open(QIODevice::ReadWrite);
    if (!opened && serial_.errorString().contains("locking") &&
        RemoveAbandonedLockFile(location, SerialLockFolders())) {
        // Holding the device's own lock, no programmer of ours is opening
        // it now: the empty lock file was left by one that was killed.
        opened = serial_.open(QIODevice::ReadWrite);
    }
    if (!opened) {
        // The toolkit reports a lock held by a program outside this project
        // (its lock file, or the terminal's exclusive mode) as a permission
        // error "while locking"; it is a busy port all the same.
        const QString why = serial_.errorString();
        std::string reason;
        if (why.contains("locking")) {
            reason = kPortBusy;
        } else if (serial_.error() == QSerialPort::PermissionError) {
            reason = WhyPortCannotOpen(EACCES, port_.device);
        } else if (serial_.error() == QSerialPort::DeviceNotFoundError) {
            reason = WhyPortCannotOpen(ENOENT, port_.device);
        } else {
            reason = why.toStdString();
        }
        unlockDevice();
        return image::Status::Failed(std::move(reason));
    }
    const bool configured =
        serial_.setBaudRate(QSerialPort::Baud9600) && serial_.setDataBits(QSerialPort::Data8) &&
        serial_.setParity(QSerialPort::NoParity) && serial_.setStopBits(QSerialPort::OneStop) &&
        serial_.setFlowControl(QSerialPort::NoFlowControl);
    if (!configured) {
        const std::string reason = serial_.errorString().toStdString();
        close();
        return image::Status::Failed(reason);
    }
    lowLatency_.request(static_cast<int>(serial_.handle()), CanonicalDevice(port_.device));
    // Every exchange starts with an empty receive queue: nothing the device
    // sent while the port was closed is taken for an answer.
    serial_.clear(QSerialPort::AllDirections);
    failed_ = false;
    return image::Status::Ok();
}

void SerialPort::close() {
    lowLatency_.restore();
    if (serial_.isOpen()) {
        serial_.close();
    }
    unlockDevice();
}

void SerialPort::Output(std::uint8_t byte) {
    if (!serial_.isOpen() || failed_) {
        return;
    }
    const char c = static_cast<char>(byte);
    if (serial_.write(&c, 1) != 1) {
        failed_ = true;
        return;
    }
    serial_.flush();
}

int SerialPort::InBufferCount() {
    if (!serial_.isOpen()) {
        return 0;
    }
    if (serial_.bytesAvailable() == 0 && !failed_) {
        // Take what the driver already holds without waiting.
        serial_.waitForReadyRead(0);
    }
    return static_cast<int>(serial_.bytesAvailable());
}

std::uint8_t SerialPort::Input() {
    char c = 0;
    serial_.getChar(&c);
    return static_cast<std::uint8_t>(c);
}

void SerialPort::discardInput() {
    if (!serial_.isOpen()) {
        return;
    }
    serial_.clear(QSerialPort::Input);
    serial_.readAll();
}

void SerialPort::waitForData(std::chrono::microseconds timeout) {
    if (!serial_.isOpen() || failed_ || serial_.bytesAvailable() > 0) {
        return;
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&serial_, &QSerialPort::readyRead, &loop, &QEventLoop::quit);
    QObject::connect(&serial_, &QSerialPort::errorOccurred, &loop, &QEventLoop::quit);
    // Millisecond timers: round up so the wait never ends early by a fraction.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(timeout);
    timer.start(static_cast<int>(ms.count()));
    loop.exec();
}

} // namespace device
