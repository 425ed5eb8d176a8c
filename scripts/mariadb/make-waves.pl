#!/usr/bin/perl
# Writes COUNT short A-law WAVE files (8000 Hz, mono, 8 bit, the recorder's
# 44-byte header) named voice000.wav ... into DIR: a call-centre exchange
# spoken in Brazilian Portuguese by espeak-ng, an agent's voice and a
# customer's, with pauses between them. sox brings the speech to 8000 Hz
# 16-bit; the A-law encoding and the header are ours.
use strict;
use warnings;
my ($dir, $count) = @ARGV;
die "usage: make-waves.pl DIR COUNT\n" unless defined $count;
for my $tool ('espeak-ng', 'sox') {
    system("command -v $tool >/dev/null 2>&1") == 0 or die "make-waves.pl needs $tool\n";
}

my @greetings = (
    'Central de atendimento, bom dia. Com quem eu falo?',
    'Boa tarde, obrigado por ligar. Em que posso ajudar?',
    'Atendimento ao cliente, meu nome é Carla. Pois não?',
    'Suporte técnico, bom dia. Qual é o número do seu pedido?',
);
my @requests = (
    'Bom dia. Eu comprei uma geladeira e a entrega ainda não chegou.',
    'Oi, eu queria saber o valor da segunda via do boleto.',
    'Minha internet caiu desde ontem à noite e ninguém me ligou de volta.',
    'Eu gostaria de cancelar a assinatura, por favor.',
    'Preciso mudar o endereço de entrega do meu pedido.',
    'Recebi uma cobrança em duplicidade no cartão.',
);
my @answers = (
    'Entendo. Vou verificar no sistema, um momento por favor.',
    'Certo, já anotei o protocolo. O prazo é de três dias úteis.',
    'Peço desculpas pelo transtorno. Vou abrir um chamado agora mesmo.',
    'Pronto, a alteração foi feita. Posso ajudar em algo mais?',
);
my @closings = (
    'Não, era só isso. Muito obrigado.',
    'Tá bom, eu aguardo então. Obrigada.',
    'Perfeito. Tenha um bom dia.',
);

sub alaw {
    my ($pcm) = @_; # 16-bit signed
    my $sign = $pcm >= 0 ? 0x80 : 0x00;
    $pcm = -$pcm - 1 if $pcm < 0;
    $pcm = 32767 if $pcm > 32767;
    my $value = $pcm >> 3; # 13-bit magnitude
    my $exp = 0;
    for (my $v = $value >> 5; $v > 0 && $exp < 7; $v >>= 1) { $exp++; }
    my $mant = $exp == 0 ? ($value >> 1) & 0x0F : ($value >> $exp) & 0x0F;
    return (($sign | ($exp << 4) | $mant) ^ 0x55);
}
my @table = map { chr(alaw($_ - 32768)) } 0 .. 65535;

# One utterance as 8000 Hz signed 16-bit samples; each is spoken once and
# kept, the files only combine them.
my %spoken;
sub speak {
    my ($voice, $speed, $text) = @_;
    return $spoken{"$voice $text"} //= do {
        (my $quoted = $text) =~ s/'/ /g;
        my $pcm = `espeak-ng -v $voice -s $speed --stdout '$quoted' 2>/dev/null | sox -q -t wav - -t raw -r 8000 -c 1 -e signed -b 16 -L - 2>/dev/null`;
        die "espeak-ng or sox failed\n" if $? != 0 || !length $pcm;
        $pcm;
    };
}
sub pause { return "\0\0" x int(8000 * $_[0]); }

for my $n (0 .. $count - 1) {
    my $pcm = pause(0.3)
        . speak('pt-br', 165, $greetings[$n % @greetings]) . pause(0.4)
        . speak('pt-br+f3', 150, $requests[($n * 5 + $n / 4) % @requests]) . pause(0.5)
        . speak('pt-br', 165, $answers[($n / 2 + $n) % @answers]) . pause(0.4)
        . speak('pt-br+f3', 150, $closings[$n % @closings]) . pause(0.6);
    my $data = join('', map { $table[$_ + 32768] } unpack('s<*', $pcm));
    my $header = 'RIFF' . pack('V', 36 + length $data) . 'WAVE' . 'fmt '
        . pack('VvvVVvv', 16, 6, 1, 8000, 8000, 1, 8) . 'data' . pack('V', length $data);
    open(my $fh, '>:raw', sprintf('%s/voice%03d.wav', $dir, $n)) or die "$!\n";
    print $fh $header, $data;
    close $fh;
}
