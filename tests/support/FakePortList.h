#pragma once

#include "device/PortList.h"

#include <vector>

namespace testing_support {

// The ports "the system reports": whatever the test puts here, read afresh
// at every call like the real list.
class FakePortList : public device::PortList {
public:
    std::vector<device::PortInfo> ports() override {
        ++reads;
        return listed;
    }

    std::vector<device::PortInfo> listed;
    int reads = 0;
};

} // namespace testing_support
