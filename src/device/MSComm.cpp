#include "device/MSComm.h"

#include <QEventLoop>
#include <QTimer>

namespace device {

MSComm::MSComm(PortMap ports) : ports_(std::move(ports)) {
    QObject::connect(&port_, &QSerialPort::errorOccurred,
                     [this](QSerialPort::SerialPortError error) { noteError(error); });
}

void MSComm::noteError(QSerialPort::SerialPortError error) {
    // A hang-up or an unplugged adapter shows as a resource error; after it
    // no byte will arrive, so the waiting command ends at once.
    if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError ||
        error == QSerialPort::WriteError) {
        failed_ = true;
    }
}

std::string MSComm::describe() const {
    return "COM" + std::to_string(commPort_) + " (" + ports_.device(commPort_) + ")";
}

bool MSComm::open(std::string& reason) {
    failed_ = false;
    port_.setPortName(QString::fromStdString(ports_.device(commPort_)));
    if (!port_.open(QIODevice::ReadWrite)) {
        reason = port_.errorString().toStdString();
        return false;
    }
    const bool configured =
        port_.setBaudRate(QSerialPort::Baud9600) && port_.setDataBits(QSerialPort::Data8) &&
        port_.setParity(QSerialPort::NoParity) && port_.setStopBits(QSerialPort::OneStop) &&
        port_.setFlowControl(QSerialPort::NoFlowControl);
    if (!configured) {
        reason = port_.errorString().toStdString();
        port_.close();
        return false;
    }
    // Every exchange starts with an empty receive queue: nothing the device
    // sent while the port was closed is taken for an answer.
    port_.clear(QSerialPort::AllDirections);
    failed_ = false;
    return true;
}

void MSComm::close() {
    if (port_.isOpen()) {
        port_.close();
    }
}

void MSComm::Output(std::uint8_t byte) {
    if (!port_.isOpen() || failed_) {
        return;
    }
    const char c = static_cast<char>(byte);
    if (port_.write(&c, 1) != 1) {
        failed_ = true;
        return;
    }
    port_.flush();
}

int MSComm::InBufferCount() {
    if (!port_.isOpen()) {
        return 0;
    }
    if (port_.bytesAvailable() == 0 && !failed_) {
        // Take what the driver already holds without waiting.
        port_.waitForReadyRead(0);
    }
    return static_cast<int>(port_.bytesAvailable());
}

std::uint8_t MSComm::Input() {
    char c = 0;
    port_.getChar(&c);
    return static_cast<std::uint8_t>(c);
}

void MSComm::waitForData(std::chrono::microseconds timeout) {
    if (!port_.isOpen() || failed_ || port_.bytesAvailable() > 0) {
        return;
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&port_, &QSerialPort::readyRead, &loop, &QEventLoop::quit);
    QObject::connect(&port_, &QSerialPort::errorOccurred, &loop, &QEventLoop::quit);
    // Millisecond timers: round up so the wait never ends early by a fraction.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(timeout);
    timer.start(static_cast<int>(ms.count()));
    loop.exec();
}

} // namespace device
