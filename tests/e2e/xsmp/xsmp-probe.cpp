// A tiny X session manager for the end-to-end tests: it takes one client, asks
// it once to save its state and prints what the client told it.
//
//     xsmp-probe [seconds]
//
// The first line on stdout is the address to put in SESSION_MANAGER. Once a
// client has registered it is asked to save (local state only, no shutdown, no
// interaction, not fast). When the client says it is done, every property it
// set is printed as one line, "Name value..." (a list's items separated by
// spaces), followed by "SaveYourselfDone 1" (or 0 when the client failed).
//
// The probe then keeps the connection open until the client leaves, SIGTERM or
// SIGINT comes, or the time (60 s unless given) runs out, because a client
// built on libICE's defaults exits the moment its session manager goes away.
// Exit status: 0 once the save was done, 1 otherwise. Messages go to stderr.

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Probe
{
    SmsConn client = nullptr;
    // In the order first set; a later SetProperties of the same name replaces the value.
    std::vector<std::pair<std::string, std::string>> properties;
    bool saved = false;
    bool clientLeft = false;
};

Probe probe;
volatile std::sig_atomic_t stopRequested = 0;

void fail(const char *what, const char *detail = "")
{
    std::fprintf(stderr, "xsmp-probe: %s%s%s\n", what, *detail ? ": " : "", detail);
    std::exit(1);
}

// One value as text: CARD8 as a number (Qt sends it padded to an int, so only
// the first byte counts), the others as the bytes they carry.
std::string valueText(const char *type, const SmPropValue &value)
{
    const auto *bytes = static_cast<const unsigned char *>(value.value);
    if (std::strcmp(type, SmCARD8) == 0)
        return value.length > 0 ? std::to_string(bytes[0]) : std::string();
    return std::string(reinterpret_cast<const char *>(bytes), value.length);
}

void setProperties(SmsConn, SmPointer, int count, SmProp **props)
{
    for (int i = 0; i < count; ++i) {
        const SmProp *prop = props[i];
        std::string text;
        for (int v = 0; v < prop->num_vals; ++v)
            text += (v ? " " : "") + valueText(prop->type, prop->vals[v]);
        bool replaced = false;
        for (auto &[name, value] : probe.properties) {
            if (name == prop->name) {
                value = text;
                replaced = true;
            }
        }
        if (!replaced)
            probe.properties.emplace_back(prop->name, text);
        SmFreeProperty(props[i]);
    }
    std::free(props);
}

void deleteProperties(SmsConn, SmPointer, int count, char **names)
{
    for (int i = 0; i < count; ++i) {
        std::erase_if(probe.properties, [&](const auto &entry) { return entry.first == names[i]; });
        std::free(names[i]);
    }
    std::free(names);
}

Status registerClient(SmsConn conn, SmPointer, char *previousId)
{
    // A restored client would bring its old id; this probe restores nothing.
    std::free(previousId);
    char *id = SmsGenerateClientID(conn);
    if (!id)
        return 0;
    SmsRegisterClientReply(conn, id);
    std::free(id);
    // As a desktop's session manager does with every new client: save at once.
    SmsSaveYourself(conn, SmSaveLocal, False, SmInteractStyleNone, False);
    return 1;
}

void saveYourselfDone(SmsConn conn, SmPointer, Bool success)
{
    for (const auto &[name, value] : probe.properties)
        std::printf("%s %s\n", name.c_str(), value.c_str());
    std::printf("SaveYourselfDone %d\n", success ? 1 : 0);
    std::fflush(stdout);
    probe.saved = true;
    SmsSaveComplete(conn);
}

void closeConnection(SmsConn conn, SmPointer, int count, char **reasons)
{
    SmFreeReasons(count, reasons);
    IceConn ice = SmsGetIceConnection(conn);
    SmsCleanUp(conn);
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
    probe.client = nullptr;
    probe.clientLeft = true;
}

// What a client may ask for besides; with no interaction and no shutdown none
// of these should come, but an answer keeps a client from waiting on us.
void interactRequest(SmsConn conn, SmPointer, int)
{
    SmsInteract(conn);
}
void interactDone(SmsConn, SmPointer, Bool) { }
void saveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) { }
void phase2Request(SmsConn conn, SmPointer)
{
    SmsSaveYourselfPhase2(conn);
}
void getProperties(SmsConn conn, SmPointer)
{
    SmsReturnProperties(conn, 0, nullptr);
}

Status newClient(
    SmsConn conn, SmPointer, unsigned long *mask, SmsCallbacks *callbacks, char **failureReason)
{
    if (probe.client) {
        *failureReason = strdup("this session manager takes one client");
        return 0;
    }
    probe.client = conn;
    *callbacks = {};
    callbacks->register_client.callback = registerClient;
    callbacks->interact_request.callback = interactRequest;
    callbacks->interact_done.callback = interactDone;
    callbacks->save_yourself_request.callback = saveYourselfRequest;
    callbacks->save_yourself_phase2_request.callback = phase2Request;
    callbacks->save_yourself_done.callback = saveYourselfDone;
    callbacks->close_connection.callback = closeConnection;
    callbacks->set_properties.callback = setProperties;
    callbacks->delete_properties.callback = deleteProperties;
    callbacks->get_properties.callback = getProperties;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask
        | SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask
        | SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask
        | SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    return 1;
}

// A test's throw-away session needs no cookie: any local client is let in.
Bool anyHost(char *)
{
    return True;
}

// libICE's default exits the process; a client that goes away is an ordinary
// end here, seen as an error from IceProcessMessages.
void ignoreIoError(IceConn) { }

void requestStop(int)
{
    stopRequested = 1;
}

} // namespace

int main(int argc, char **argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);

    struct sigaction action = {};
    action.sa_handler = requestStop; // no SA_RESTART: poll returns at once
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    IceSetIOErrorHandler(ignoreIoError);

    char error[256] = "";
    if (!SmsInitialize("ilvo-xsmp-probe", "1.0", newClient, nullptr, anyHost, sizeof error, error))
        fail("cannot start the session manager side", error);

    int count = 0;
    IceListenObj *listeners = nullptr;
    if (!IceListenForConnections(&count, &listeners, sizeof error, error))
        fail("cannot listen", error);
    // Keep the local (unix socket) listeners and close the network ones at once.
    auto *local = static_cast<IceListenObj *>(std::malloc(count * sizeof(IceListenObj)));
    auto *network = static_cast<IceListenObj *>(std::malloc(count * sizeof(IceListenObj)));
    int localCount = 0;
    int networkCount = 0;
    for (int i = 0; i < count; ++i) {
        char *address = IceGetListenConnectionString(listeners[i]);
        if (std::strncmp(address, "local/", 6) == 0)
            local[localCount++] = listeners[i];
        else
            network[networkCount++] = listeners[i];
        std::free(address);
    }
    std::free(listeners);
    IceFreeListenObjs(networkCount, network);
    if (localCount == 0)
        fail("no local transport to listen on");
    for (int i = 0; i < localCount; ++i)
        IceSetHostBasedAuthProc(local[i], anyHost);

    char *address = IceComposeNetworkIdList(localCount, local);
    std::printf("%s\n", address);
    std::fflush(stdout);
    std::free(address);

    IceConn connection = nullptr;
    while (!stopRequested && !probe.clientLeft) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            if (!probe.saved)
                std::fprintf(stderr, "xsmp-probe: timed out before the client saved\n");
            break;
        }
        // Until a client comes, the listeners; then that one connection only.
        std::vector<pollfd> fds;
        if (connection) {
            fds.push_back({ IceConnectionNumber(connection), POLLIN, 0 });
        } else {
            for (int i = 0; i < localCount; ++i)
                fds.push_back({ IceGetListenConnectionNumber(local[i]), POLLIN, 0 });
        }
        const int ready = poll(fds.data(), fds.size(), static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR)
            fail("poll", std::strerror(errno));
        if (ready <= 0)
            continue;

        if (!connection) {
            for (std::size_t i = 0; i < fds.size() && !connection; ++i) {
                if (!(fds[i].revents & POLLIN))
                    continue;
                IceAcceptStatus status;
                connection = IceAcceptConnection(local[i], &status);
                if (!connection)
                    std::fprintf(stderr, "xsmp-probe: a connection was refused (%d)\n", status);
            }
            continue;
        }
        const IceProcessMessagesStatus status = IceProcessMessages(connection, nullptr, nullptr);
        if (status == IceProcessMessagesIOError) {
            // The client went away without saying goodbye.
            if (probe.client)
                SmsCleanUp(probe.client);
            IceSetShutdownNegotiation(connection, False);
            IceCloseConnection(connection);
            probe.clientLeft = true;
        } else if (status == IceProcessMessagesConnectionClosed) {
            probe.clientLeft = true;
        } else if (IceConnectionStatus(connection) == IceConnectRejected) {
            fail("the client's connection was rejected");
        }
    }
    if (!probe.saved && probe.clientLeft)
        std::fprintf(stderr, "xsmp-probe: the client left before it saved\n");

    IceFreeListenObjs(localCount, local);
    return probe.saved ? 0 : 1;
}
