// A library of one export, loaded by path by the library tests.
extern "C" __attribute__((visibility("default"))) int ozy_sample_add(int a, int b)
{
    return a + b;
}
