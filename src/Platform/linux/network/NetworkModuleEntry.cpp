/*
 * Exports one C-linkage function, findable by its plain name, that returns a static table of
 * factories for the Qt HTTP and WebSocket clients.
 */
#include "Platform/linux/NetworkModule.h"
#include "Platform/linux/network/QtHttpClient.h"
#include "Platform/linux/network/QtWebSocketClient.h"

extern "C" __attribute__((visibility("default"))) const NetworkModuleEntry* parlavinettoNetworkModule() {
    static const NetworkModuleEntry entry{
        [] { return std::shared_ptr<HttpClient>(std::make_shared<QtHttpClient>()); },
        [](const WebSocketRequest& request) {
            return std::unique_ptr<WebSocketClient>(std::make_unique<QtWebSocketClient>(request));
        },
    };
    return &entry;
}
