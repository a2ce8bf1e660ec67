// Plain functions for tags (short character codes kept in an integer, most significant byte first)
// and for the 2.14 and 16.16 fixed-point forms; byte orders are fixed, independent of the machine.
#pragma once

void tag2_to_bytes(int value, char *out);
void tag4_to_bytes(int value, char *out);
int bytes_to_tag2(const char *in);
int bytes_to_tag4(const char *in);
// buffer holds at least 3 (tag2) or 5 (tag4) bytes.
char *tag2_to_string(int value, char *buffer);
char *tag4_to_string(int value, char *buffer);
int string_to_tag2(const char *text);
int string_to_tag4(const char *text);
double f2dot14_to_double(int raw);
double fixed_to_double(int raw);
int double_to_f2dot14(double value);
int double_to_fixed(double value);
int tag_lower(int tag);
int tag_compare(int a, int b, int ignoreCase);
int is_print_tag1(int tag);
int is_print_tag2(int tag);
int is_print_tag4(int tag);
