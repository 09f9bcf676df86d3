<?php
// Reads every .htm/.html file below a folder with DedeCMS's own template parser, the way it reads a
// template before filling it, and prints how many tags it registered.
// usage: php parse_with_dedecms.php DEDETAG_CLASS_PHP TEMPLATES_DIR
if ($argc != 3) {
    fwrite(STDERR, "usage: php parse_with_dedecms.php DEDETAG_CLASS_PHP TEMPLATES_DIR\n");
    exit(2);
}
define('DEDEINC', dirname($argv[1]));
define('DEDE_ENVIRONMENT', 'production');
$GLOBALS['cfg_tplcache'] = 'N';
require $argv[1];

$files = [];
$it = new RecursiveIteratorIterator(new RecursiveDirectoryIterator($argv[2], FilesystemIterator::SKIP_DOTS));
foreach ($it as $f) {
    if ($f->isFile() && preg_match('/\.html?$/i', $f->getFilename())) $files[] = $f->getPathname();
}
sort($files);
$tags = 0;
foreach ($files as $file) {
    $dtp = new DedeTagParse();
    $dtp->SetDefault();
    $dtp->SourceString = file_get_contents($file);
    $dtp->ParseTemplet();
    $tags += $dtp->Count + 1;
}
echo count($files), " files, ", $tags, " tags\n";
