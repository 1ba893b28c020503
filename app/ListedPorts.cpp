/*
 * Expands the list with the module directory's port map and branches on the error text: a refusal
 * goes to the view and yields nothing, otherwise the status line is shown before the ports are
 * moved out.
 */
#include "app/ListedPorts.h"

#include "serial/PortSelection.h"
#include "settings/PortMap.h"

namespace ostrel {

std::optional<std::vector<std::string>> ShowListedPorts(AppView& view, const std::string& list,
                                                        const std::string& moduleDir, bool withPortCount) {
    PortSelection selection = ExpandPortList(list, PortMap(moduleDir), withPortCount);
    if (!selection.error.empty()) {
        view.ShowMessage(selection.error);
        return std::nullopt;
    }
    view.ShowStatus(RunPortsLine(selection.ports));
    return std::move(selection.ports);
}

}  // namespace ostrel
