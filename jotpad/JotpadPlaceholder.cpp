// Placeholder until the note book lands.
int jotpadPlaceholder() { return 0; }
