#pragma once
// libcrypto, opened the first time a release is signed or checked or an update reply is read, rather
// than when the program starts (see text/shared_library.h). The header still gives the types.

#include <openssl/evp.h>

#include "text/result.h"

namespace tavrin::update {

struct CryptoCalls {
    decltype(&EVP_PKEY_new_raw_private_key) pkey_new_raw_private_key;
    decltype(&EVP_PKEY_new_raw_public_key) pkey_new_raw_public_key;
    decltype(&EVP_PKEY_get_raw_public_key) pkey_get_raw_public_key;
    decltype(&EVP_PKEY_free) pkey_free;
    decltype(&EVP_MD_CTX_new) md_ctx_new;
    decltype(&EVP_MD_CTX_free) md_ctx_free;
    decltype(&EVP_DigestSignInit) digest_sign_init;
    decltype(&EVP_DigestSign) digest_sign;
    decltype(&EVP_DigestVerifyInit) digest_verify_init;
    decltype(&EVP_DigestVerify) digest_verify;
    decltype(&EVP_DigestInit_ex) digest_init_ex;
    decltype(&EVP_DigestUpdate) digest_update;
    decltype(&EVP_DigestFinal_ex) digest_final_ex;
    decltype(&EVP_Digest) digest;
    decltype(&EVP_sha256) sha256;
    decltype(&EVP_md5) md5;
};

// The calls, or why libcrypto cannot be loaded (naming the library).
text::Result<const CryptoCalls*> cryptoCalls();

}  // namespace tavrin::update
