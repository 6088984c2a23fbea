// Keeps the platform library non-empty while its layers are being added.
namespace tovi::platform {
int anchor() { return 0; }
}  // namespace tovi::platform
