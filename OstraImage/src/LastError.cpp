// Placeholder so the static part of the library has a source until the decoders land.
namespace oimg {
int PlaceholderUnused() { return 0; }
}
