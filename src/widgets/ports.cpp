/*
 * Stores the registered ports in file-level state. install copies the four desk pointers at once,
 * each accessor returns its stored pointer, and the workbench is obtained through a provider
 * function.
 */
#include "widgets/ports.h"

namespace {
DeskPorts g_desk;
std::function<WorkbenchPort*(bool)> g_workbench;
} // namespace

namespace Ports {
StatusPort* status() {
    return g_desk.status;
}
NavigationPort* navigation() {
    return g_desk.navigation;
}
SkinPort* skin() {
    return g_desk.skin;
}
CallerIdPort* callerId() {
    return g_desk.callerId;
}
void install(const DeskPorts& ports) {
    g_desk = ports;
}
const DeskPorts& installed() {
    return g_desk;
}
WorkbenchPort* workbench(bool load) {
    // Without a provider, for example in tests, the answer is null.
    return g_workbench ? g_workbench(load) : nullptr;
}
void setWorkbench(std::function<WorkbenchPort*(bool)> provider) {
    g_workbench = std::move(provider);
}
} // namespace Ports
