/* The floor that the file hash is held against in bench/hash-file: the
 * least a program can do under the rule of 4096-byte blocks, with the same
 * BLAKE3 sources. It opens the file, then read(4096) and
 * blake3_hasher_update of what was read until a read gives 0 bytes, and
 * prints the digest as 64 lowercase hexadecimal digits. */
#include <blake3.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  const int file = open(argv[1], O_RDONLY);
  if (file < 0) {
    perror(argv[1]);
    return 1;
  }
  blake3_hasher hasher;
  blake3_hasher_init(&hasher);
  unsigned char block[4096];
  ssize_t got;
  while ((got = read(file, block, sizeof block)) > 0)
    blake3_hasher_update(&hasher, block, (size_t)got);
  if (got < 0) {
    perror(argv[1]);
    return 1;
  }
  close(file);
  unsigned char digest[BLAKE3_OUT_LEN];
  blake3_hasher_finalize(&hasher, digest, sizeof digest);
  for (size_t i = 0; i < sizeof digest; ++i) printf("%02x", digest[i]);
  printf("\n");
  return 0;
}
