// Placeholder translation unit so the engine library always has a source.
namespace quorin_engine_anchor {
int anchor = 0;
}
