// A program that only exists to carry a version block added by qm_add_version_info.
int main()
{
    return 0;
}
