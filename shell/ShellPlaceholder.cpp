// Returns 0 and does nothing else.
int shellPlaceholder() { return 0; }
