/* Linked into every program of the sanitised build.
 *
 * The address checker's guess at a dynamically loaded library's thread-local
 * block (the GL drivers have one) reads the 16 bytes before the block as a
 * header whenever the block happens to start 16 bytes into a page. The block
 * is an ordinary heap allocation, so about one start in a hundred the "header"
 * is the allocator's own chunk header, and the leak check at exit then scans a
 * made-up range and dies with "Tracer caught signal 11" after every test has
 * passed. Without the interception the blocks are still found through the
 * thread's own table of them, which the checker scans with the thread. */
const char* __asan_default_options(void);

const char* __asan_default_options(void)
{
    return "intercept_tls_get_addr=0";
}
