// Passes M a hex number, a negative float, a string and a named constant, with look-alike calls
// inside comments and a string literal.
int a = M(0x1F); // M(2)
const char* s = "x\"M(3)"; float f = M(-2.5f);
/* M(4) */ auto t = M("a\tb");
int k = M(VK_SPACE);
