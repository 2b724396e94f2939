// The "server" and "kextGen" run modes of Tessel1, registered with the
// entry point at static initialisation.
#include "driver/process/DriverMain.h"
#include "driver/server/AKextGenerator.h"
#include "driver/server/ARepositoryServer.h"

namespace {

const ModeHookRegistration kServerMode(RunMode::kServer, &ARepositoryServer::RunDeviceServer);
const ModeHookRegistration kKextMode(RunMode::kKextGenerator, &AKextGenerator::RunKextGenerator);

}  // namespace
