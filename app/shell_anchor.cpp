// Keeps the shell library non-empty while its pieces are being added.
namespace tovi::shell {
int anchor() { return 0; }
}  // namespace tovi::shell
