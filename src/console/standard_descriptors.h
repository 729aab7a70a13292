#pragma once
// Standard input, output and error as the program relies on them.

/// Opens /dev/null in place of each of descriptors 0, 1 and 2 that is closed, so that no
/// file the program opens later takes their numbers (a list file becoming "the screen",
/// an audio file receiving the messages). Called first thing at start-up. Returns 1 when
/// all three are open afterwards.
int open_missing_standard_descriptors();

/// 1 when descriptor fd (0, 1 or 2) was closed as open_missing_standard_descriptors found
/// it, and so leads to /dev/null now; else 0. A job whose product goes to that descriptor
/// fails rather than losing it there.
int standard_descriptor_was_missing(int fd);
