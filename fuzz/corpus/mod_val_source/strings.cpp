// Passes M string literals, one with escaped quotes, backslash and newline, then a number in
// exponent form and a negative one.
const char* a = M("plain");
const char* b = M("quote \" and \\ and \n");
double d = M(1e3);
int n = M(-7);
