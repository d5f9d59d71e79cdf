/* The C interface of the station's signing library (libsign_bema.so), which
 * route B of the EAD signature loads at run time. Key numbers are text of
 * hexadecimal digits; the public exponent of the keys it makes is 65537.
 * Every function returns SIGN_BEMA_OK or one of the negative codes. */
#ifndef SIGN_SIGN_BEMA_ABI_H
#define SIGN_SIGN_BEMA_ABI_H

#ifdef __cplusplus
extern "C" {
#endif

#define SIGN_BEMA_OK 0
#define SIGN_BEMA_BAD_ARGUMENT (-1) /* a null pointer, an unknown mode or type */
#define SIGN_BEMA_BAD_KEY (-2)      /* the key numbers are not a 1024-bit RSA key */
#define SIGN_BEMA_FILE_ERROR (-3)   /* the file cannot be read or replaced, or is already signed */
#define SIGN_BEMA_INTERNAL (-4)
#define SIGN_BEMA_NOT_VALID 1 /* validateFile: the record does not match */

/* The form generateEAD writes: 0 the fiscal rules' form (the default),
 * 1 the PKCS#1 v1.5 MD5 form. */
int setLibType(int type);
typedef int (*setLibType_fn)(int type);

/* A fresh 1024-bit key: modulus and private exponent written as 256
 * upper-case hexadecimal digits and a terminating zero (buffers of at least
 * 257 characters). */
int genkkey(char* modulus, char* privateExponent);
typedef int (*genkkey_fn)(char* modulus, char* privateExponent);

/* Signs the file. Mode 1 appends the EAD record to the file; mode 0 leaves
 * the file as it is and signs all its bytes. Either way the 256 characters
 * of signature receive the signature text (no terminating zero is written);
 * on failure they are left as they were. */
int generateEAD(const char* fileName, const char* modulus, const char* privateExponent, char* signature, int mode);
typedef int (*generateEAD_fn)(const char* fileName, const char* modulus, const char* privateExponent, char* signature,
                              int mode);

/* Checks the EAD record that ends the file, in either form: SIGN_BEMA_OK
 * when it is valid, SIGN_BEMA_NOT_VALID when not, a negative code on error.
 * A null or empty public exponent means 65537 (hexadecimal 10001). */
int validateFile(const char* fileName, const char* modulus, const char* publicExponent);
typedef int (*validateFile_fn)(const char* fileName, const char* modulus, const char* publicExponent);

#ifdef __cplusplus
}
#endif

#endif
