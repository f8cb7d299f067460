#include "widgets/ports.h"

namespace {
MainWindowPort* g_main = nullptr;
std::function<WorkbenchPort*(bool)> g_workbench;
} // namespace

namespace Ports {
MainWindowPort* mainWindow() {
    return g_main;
}
void setMainWindow(MainWindowPort* port) {
    g_main = port;
}
WorkbenchPort* workbench(bool load) {
    return g_workbench ? g_workbench(load) : nullptr;
}
void setWorkbench(std::function<WorkbenchPort*(bool)> provider) {
    g_workbench = std::move(provider);
}
} // namespace Ports
