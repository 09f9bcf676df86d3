<?php
// Times DedeCMS's own template parser on one file, inside PHP around the parse only (PHP's start and the
// file read left out): RUNS parses, one time each in microseconds, as a JSON array on stdout.
// usage: php php_parse_time.php DEDETAG_CLASS_PHP FILE RUNS
if ($argc != 4) {
    fwrite(STDERR, "usage: php php_parse_time.php DEDETAG_CLASS_PHP FILE RUNS\n");
    exit(2);
}
define('DEDEINC', dirname($argv[1]));
define('DEDE_ENVIRONMENT', 'production');
$GLOBALS['cfg_tplcache'] = 'N';
require $argv[1];

$text = file_get_contents($argv[2]);
$times = [];
for ($i = 0; $i < (int)$argv[3]; ++$i) {
    $dtp = new DedeTagParse();
    $dtp->SetDefault();
    $start = hrtime(true);
    $dtp->SourceString = $text;
    $dtp->ParseTemplet();
    $times[] = (hrtime(true) - $start) / 1000.0;
}
echo json_encode($times), "\n";
