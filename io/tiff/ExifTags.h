#pragma once
// The EXIF group of the parameters and the tags it comes from: IFD0, the
// EXIF directory (tag 34665) and the GPS directory (tag 34853). One table
// serves reading a directory's tags into the fields and writing the fields
// back as tags.

#include <cstdint>

namespace vellinor {

class TIOParamsVals;
class TTiffDirectory;
class TTiffTagSet;

enum class TExifDirectory : uint8_t { Ifd0, Exif, Gps };

// Reads the fields that directory `which` holds (IFD0: the EXIF copies of the
// image's describing tags; resolution and orientation are the reader's).
void ReadExifTags(const TTiffDirectory& directory, TExifDirectory which, TIOParamsVals& params);

// Adds the tags of the fields to a directory being written: strings and
// numbers that are set, integer fields whose "absent" value is -1 only when
// they are not -1. Returns the number of tags added.
int WriteExifTags(const TIOParamsVals& params, TExifDirectory which, TTiffTagSet& tags);

// The rational n / d for v: d from 1000000 down by tens until v x d fits
// below 2147483640, n = v x d rounded to the nearest.
void DoubleToRational(double v, uint32_t& numerator, uint32_t& denominator);
void DoubleToSignedRational(double v, int32_t& numerator, int32_t& denominator);

} // namespace vellinor
