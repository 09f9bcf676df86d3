/*
 * Loads libcrypto.so.3 at run time and binds each CryptoCalls member to the OpenSSL function of
 * the same name. The program compiles against the OpenSSL headers but does not link to the library
 * itself.
 */
#include "update/crypto_calls.h"

#include "text/shared_library.h"

namespace tavrin::update {

text::Result<const CryptoCalls*> cryptoCalls() {
    return text::loadCalls<CryptoCalls>({"libcrypto.so.3"}, [](text::SharedLibrary& lib, CryptoCalls& c) {
        // The binds are joined with &&, so the first symbol that cannot be found stops the chain
        // and the lambda reports failure for the whole set.
        return lib.bind(c.pkey_new_raw_private_key, "EVP_PKEY_new_raw_private_key") &&
               lib.bind(c.pkey_new_raw_public_key, "EVP_PKEY_new_raw_public_key") &&
               lib.bind(c.pkey_get_raw_public_key, "EVP_PKEY_get_raw_public_key") &&
               lib.bind(c.pkey_free, "EVP_PKEY_free") && lib.bind(c.md_ctx_new, "EVP_MD_CTX_new") &&
               lib.bind(c.md_ctx_free, "EVP_MD_CTX_free") &&
               lib.bind(c.digest_sign_init, "EVP_DigestSignInit") &&
               lib.bind(c.digest_sign, "EVP_DigestSign") &&
               lib.bind(c.digest_verify_init, "EVP_DigestVerifyInit") &&
               lib.bind(c.digest_verify, "EVP_DigestVerify") &&
               lib.bind(c.digest_init_ex, "EVP_DigestInit_ex") &&
               lib.bind(c.digest_update, "EVP_DigestUpdate") &&
               lib.bind(c.digest_final_ex, "EVP_DigestFinal_ex") && lib.bind(c.digest, "EVP_Digest") &&
               lib.bind(c.sha256, "EVP_sha256") && lib.bind(c.md5, "EVP_md5");
    });
}

}  // namespace tavrin::update
