#pragma once

// The network stack (Qt Network, Qt WebSockets and what they load: TLS, Kerberos, proxies) lives
// in a module of its own, lib/parlavinetto/libparlavinetto-network.so beside the program's
// folder. The first request loads it, so a program that only sits in the tray never maps it.
//
// The clients made here are the ones of the module; when it cannot be loaded, every request
// fails with a transport error that says so and every connection reports an error.

#include "Platform/HttpClient.h"
#include "Platform/WebSocketClient.h"

#include <memory>

// What the module offers: its one exported function, `parlavinettoNetworkModule`, returns it.
struct NetworkModuleEntry {
    std::shared_ptr<HttpClient> (*makeHttpClient)();
    std::unique_ptr<WebSocketClient> (*makeWebSocketClient)(const WebSocketRequest& request);
};

namespace NetworkModule {

// An HTTP client that loads the module with its first request (main thread).
std::shared_ptr<HttpClient> httpClient();
// Makes the module's WebSocket clients, loading it with the first.
WebSocketClientFactory webSocketClients();

} // namespace NetworkModule
