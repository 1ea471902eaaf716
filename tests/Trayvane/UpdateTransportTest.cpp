#include "Trayvane/Support/UpdateTransport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace PELLACOR_TEST_FILE {

using pellacor::app::UpdateTransport;

namespace {

TEST(UpdateTransportTest, AConnectTargetHasFourFieldsAndPortsThatArePorts) {
    for (const std::string entry : {
             "updates.pellacor.app:443:127.0.0.1:8443",
             "updates.pellacor.app:443:[::1]:8443",
             "[2001:db8::1]:443:localhost:1",
             // Empty fields mean any host or port, or the one asked for.
             "::127.0.0.1:",
             "updates.pellacor.app:443::65535",
         }) {
        EXPECT_TRUE(UpdateTransport::isConnectTarget(entry)) << entry;
    }
    for (const std::string entry : {
             "",
             "nonsense",
             "updates.pellacor.app:443:127.0.0.1",
             "updates.pellacor.app:443:127.0.0.1:8443:9",
             "updates.pellacor.app:443:127.0.0.1:8443:",
             "updates.pellacor.app:https:127.0.0.1:8443",
             "updates.pellacor.app:443:127.0.0.1:0",
             "updates.pellacor.app:443:127.0.0.1:65536",
             "updates.pellacor.app:443:127.0.0.1:-1",
             "updates.pellacor.app:443:127.0.0.1:000443",
             "updates pellacor.app:443:127.0.0.1:8443",
             "updates.pellacor.app:443:[::1:8443",
             "updates.pellacor.app:443:[::1]x:8443",
             "updates.pellacor.app:443:127.0.0.1/x:8443",
             "updates.pellacor.app:443:127.0.0.1:8443\n",
         }) {
        EXPECT_FALSE(UpdateTransport::isConnectTarget(entry)) << entry;
    }
}

} // namespace

} // namespace PELLACOR_TEST_FILE
