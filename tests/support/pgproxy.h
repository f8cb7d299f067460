#pragma once

// A loopback TCP proxy in front of the test server's Unix socket, on a thread of its own, that can
// hold back everything that passes (a server that hangs), cut every connection (a server that
// drops its sessions) and delay what passes (a slow network). Desks reach the server through
// url(); the server itself is not touched.

#include "core/db/databaseurl.h"

#include <QString>

#include <memory>

class PgProxy {
public:
    // In front of the server `server` names (its socket folder, as the test cluster has it).
    explicit PgProxy(const DatabaseUrl& server);
    ~PgProxy();
    PgProxy(const PgProxy&) = delete;
    PgProxy& operator=(const PgProxy&) = delete;

    bool listening() const;
    // The server's address through the proxy (127.0.0.1 and the proxy's port).
    DatabaseUrl url() const;

    void pause();                    // nothing passes either way until resume()
    void resume();                   // what was held back passes on
    void drop();                     // every open connection is cut (new ones are let through)
    void setDelay(int milliseconds); // each piece waits this long before it passes
    int connections() const;         // connections made through the proxy so far

    struct Worker;

private:
    DatabaseUrl m_server;
    std::unique_ptr<Worker> m_worker;
};
