/* The start-up floor: a C program that does nothing. */
int main(void) { return 0; }
