/*
 * Stores, reads and removes passwords in the desktop's secret service, with libsecret bound at run
 * time. Each item call goes through secret(), which opens the library on first use, and schema(),
 * which names the three attributes that identify an item. Separately, connect() holds a reference
 * to the session bus so that its loss does not end the process, and disconnect() gives up both the
 * service and that reference. isRunning() uses a short-lived connection and touches none of this
 * state. The item calls are synchronous and block the calling thread.
 */
#include "platform/foundation/SecretService.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/SharedLibrary.h"

#include <libsecret/secret.h>

#include <atomic>
#include <mutex>

namespace platform::secretservice {

namespace {

// libsecret (and the crypto library under it) is opened at the first item
// stored, read or removed rather than by the loader before main(): where no
// secret service runs, the keychain keeps its file and the process never
// maps it. The bus itself is GIO's, which the text layout has mapped anyway.
struct Secret {
    using StoreSync = gboolean(const SecretSchema*, const gchar*, const gchar*, const gchar*, GCancellable*, GError**,
        ...);
    using LookupSync = gchar*(const SecretSchema*, GCancellable*, GError**, ...);
    using ClearSync = gboolean(const SecretSchema*, GCancellable*, GError**, ...);
    StoreSync* storeSync = nullptr;
    LookupSync* lookupSync = nullptr;
    ClearSync* clearSync = nullptr;
    void (*freePassword)(gchar*) = nullptr;
    void (*disconnectService)() = nullptr;
};

// Lets disconnect() see whether libsecret was ever opened without opening it by asking.
std::atomic<bool> secretOpened { false };

const Secret& secret()
{
    // The static's initializer runs once, and threads arriving meanwhile wait for it. A missing
    // library or function stops the process inside bind(), so the pointers returned here are not
    // null.
    static const Secret functions = [] {
        // Never deleted: the bound functions live in this library for the rest of the process.
        static auto* library = new SharedLibrary("libsecret-1.so.0");
        Secret bound;
        library->bind(bound.storeSync, "secret_password_store_sync");
        library->bind(bound.lookupSync, "secret_password_lookup_sync");
        library->bind(bound.clearSync, "secret_password_clear_sync");
        library->bind(bound.freePassword, "secret_password_free");
        library->bind(bound.disconnectService, "secret_service_disconnect");
        return bound;
    }();
    secretOpened = true;
    return functions;
}

const SecretSchema* schema()
{
    static const SecretSchema kSchema = [] {
        // Zeroed first, because libsecret reads the attribute list up to the first entry without a
        // name. The names set here must match those passed in store(), lookup() and clear().
        SecretSchema schema {};
        schema.name = "com.quorbel.Keychain";
        schema.flags = SECRET_SCHEMA_NONE;
        schema.attributes[0] = { "home", SECRET_SCHEMA_ATTRIBUTE_STRING };
        schema.attributes[1] = { "service", SECRET_SCHEMA_ATTRIBUTE_STRING };
        schema.attributes[2] = { "account", SECRET_SCHEMA_ATTRIBUTE_STRING };
        return schema;
    }();
    return &kSchema;
}

// Guards `bus`, which is null while not connected.
std::mutex busLock;
GDBusConnection* bus = nullptr;

// Takes ownership of the error and frees it, so callers must not use it afterwards. A null error
// is allowed.
void report(const char* what, GError* error)
{
    // The message names the service's own failure (locked, refused); it
    // holds no secret.
    Log::warning("Keychain", "the secret service could not {} an item: {}", what, error ? error->message : "no reason");
    if (error)
        g_error_free(error);
}

} // namespace

bool isRunning(const std::string& busAddress)
{
    if (busAddress.empty())
        return false;
    GError* error = nullptr;
    // A connection of our own: the process's shared one would end the
    // process when this bus goes away.
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(busAddress.c_str(),
        static_cast<GDBusConnectionFlags>(
            G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!connection) {
        g_clear_error(&error);
        return false;
    }
    // NameHasOwner is answered by the bus itself, so asking does not start the service. The wait
    // is limited to 2000 milliseconds.
    GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
        "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
    // Stays false when the call fails or times out, so no answer counts as no service.
    gboolean owned = FALSE;
    if (reply) {
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
    }
    g_clear_error(&error);
    // The connection is private to this call, so closing it disturbs no other user of the bus.
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_object_unref(connection);
    return owned;
}

void connect()
{
    std::lock_guard guard(busLock);
    // A second call keeps the bus already held; disconnect() must come first for a different one
    // to be picked up.
    if (bus)
        return;
    GError* error = nullptr;
    // GIO hands out its shared connection with a reference of our own. On failure `bus` stays null
    // and the next connect() tries again.
    bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    g_clear_error(&error);
    // GIO's shared bus connection ends the process on closing unless told otherwise.
    if (bus)
        g_dbus_connection_set_exit_on_close(bus, FALSE);
}

void disconnect()
{
    // A service never asked holds nothing to let go of.
    if (secretOpened)
        secret().disconnectService();
    std::lock_guard guard(busLock);
    if (bus) {
        // This drops our reference alone; other holders of the shared connection keep it. Clearing
        // the pointer makes the next connect() ask GIO again.
        g_object_unref(bus);
        bus = nullptr;
    }
}

bool store(const std::string& home, const std::string& service, const std::string& account, const std::string& password)
{
    GError* error = nullptr;
    // The label is for people looking through their keyring; lookup() and clear() match on the
    // attributes alone.
    const std::string label = "Quorbel: " + service + " (" + account + ")";
    // The attributes are passed as name and value pairs, and the final null ends the list. An item
    // in the collection with the same three attributes is replaced rather than doubled.
    const gboolean stored = secret().storeSync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
        password.c_str(), nullptr, &error, "home", home.c_str(), "service", service.c_str(), "account", account.c_str(),
        nullptr);
    if (!stored)
        report("store", error);
    return stored;
}

std::optional<std::optional<std::string>> lookup(const std::string& home, const std::string& service,
    const std::string& account)
{
    GError* error = nullptr;
    gchar* password = secret().lookupSync(schema(), nullptr, &error, "home", home.c_str(), "service",
        service.c_str(), "account", account.c_str(), nullptr);
    // The error is tested before the result, since a null password is returned both on failure and
    // when there is no such item.
    if (error) {
        report("read", error);
        return std::nullopt;
    }
    // The inner type is spelled out: a plain std::nullopt would make the outer value absent, which
    // means the service could not be asked.
    if (!password)
        return std::optional<std::string>();
    // Copied first, because secret_password_free() wipes the memory before releasing it.
    std::string text = password;
    secret().freePassword(password);
    return std::optional<std::string>(std::move(text));
}

bool clear(const std::string& home, const std::string& service, const std::string& account)
{
    GError* error = nullptr;
    // The result is ignored because it is false also when nothing matched. Removing an item that
    // is not there therefore succeeds, and only an error gives false.
    secret().clearSync(schema(), nullptr, &error, "home", home.c_str(), "service", service.c_str(), "account",
        account.c_str(), nullptr);
    if (error) {
        report("remove", error);
        return false;
    }
    return true;
}

} // namespace platform::secretservice
